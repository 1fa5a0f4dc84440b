#include "program/intro.h"

#include <algorithm>

#include "assets/exit_text.inc"
#include "assets/song.h"
#include "platform/bits.h"
#include "platform/ports.h"

namespace ironbars::runtime {

namespace {
// Master controller mask during the run: only the keyboard line (bit 1) is
// masked, so Esc is read by polling the keyboard controller.
constexpr uint8_t kRunMask = 0x02;
constexpr uint8_t kAllLinesEnabled = 0x00;
constexpr uint8_t kBackgroundColour = 1;
constexpr size_t kCommandTailLength = 0x80;  // program prefix: the tail's length byte
constexpr size_t kEnvironmentField = 0x2C;   // program prefix: the environment's segment
}  // namespace

Intro::Intro(platform::Pc& pc)
    : frameClock(pc),
      cameraScript(camera, frameClock.state, sequence.QuadCorners),
      openingFrame(pc, frameClock.state, camera, sequence.QuadCorners, sequence.EdgeTables),
      modelScene(pc, frameClock.state, palette, sequence.QuadCorners, sequence.EdgeTables),
      closingScene(pc),
      synthesizer(pc, runtime.CardPort, runtime.CardWriteAddress),
      player(pc, runtime.CardPort, {assets::SongHeader, assets::PatternTable}),
      pc_(pc) {
  frameClock.PhaseHandlerTable[kMiddleLinePhase] = [this] { cameraScript.ZoomOutMiddleLine(); };
  frameClock.PhaseHandlerTable[kBottomLinePhase] = [this] { cameraScript.RaiseBottomLine(); };
  frameClock.PhaseHandlerTable[kTopLinePhase] = [this] { cameraScript.SlideTopLineAcross(); };
  frameClock.PhaseHandlerTable[kModelScriptPhase] = [this] { modelScene.StepModelScript(); };
}

void Intro::Main() {
  StartUp();
  // From here on a shutdown request from the host leaves whatever scene is
  // running and goes through the one shutdown path below.
  pc_.ArmShutdownPoint(true);
  try {
    RunSceneSequence();
  } catch (const platform::ShutdownRequested&) {
  }
  pc_.ArmShutdownPoint(false);
  Shutdown();
}

void Intro::StartUp() {
  // 1. Give DOS back what the program does not need; the result does not
  // matter, the allocations below succeed or fail on their own.
  pc_.DosResizeBlock(pc_.ProgramPrefixSegment(), kOwnBlockParagraphs);
  // 2-3.
  pc_.DosPrint(kStartText);
  runtime.ProgramPrefix = pc_.ProgramPrefixSegment();

  // 4. The three blocks, in this order; nothing has been changed yet, so a
  // failure has nothing to undo.
  const auto work = pc_.DosAllocate(kWorkBufferParagraphs);
  const auto frame = work ? pc_.DosAllocate(kFrameBufferParagraphs) : std::nullopt;
  const auto depth = frame ? pc_.DosAllocate(kDepthBufferParagraphs) : std::nullopt;
  if (!depth) {
    pc_.DosPrint(kMemoryFailureText);
    pc_.DosExit(kExitOutOfMemory);
  }
  runtime.WorkBufferSegment = *work;
  runtime.FrameBufferSegment = *frame;
  runtime.DepthBufferSegment = *depth;

  // 5.
  std::fill_n(FrameBuffer().begin(), platform::kScreenBytes, kBackgroundColour);

  // 6. The environment block's segment is the prefix's word at 2Ch.
  const std::span<uint8_t> prefix = pc_.Memory(runtime.ProgramPrefix, 256);
  const auto environmentSegment = MakeWord(prefix[kEnvironmentField], prefix[kEnvironmentField + 1]);
  player.ReadCardSettings(pc_.Memory(environmentSegment, platform::Pc::kEnvironmentCapacity));
  const bool cardFound = player.ProbeCardPort() == 0;
  // 7. Any command tail turns the music off.
  if (cardFound && prefix[kCommandTailLength] == 0) {
    synthesizer.SynthesizeInstruments();
    player.InitPlayer();
  }
  // The noise counter shares its storage with the synthesizer's first two
  // fraction accumulators.
  openingFrame.state.NoisePhase = synthesizer.state.NoisePhase();

  // 8-9.
  pc_.Out8(platform::port::kPicMasterMask, kRunMask);
  pc_.SetVideoMode(platform::kModeGraphics);
  // 10.
  if (MusicOn()) player.StartPlayback();

  // 11-12.
  frameClock.InstallFrameClock();
  std::span<uint8_t, kPaletteBytes> startupPalette = WorkBuffer().first<kPaletteBytes>();
  BuildStartupPalette(palette, startupPalette);
  UploadPalette(pc_, startupPalette);
}

bool Intro::EscPressed() { return pc_.In8(platform::port::kKeyboardData) == platform::kScanEscape; }

void Intro::Shutdown() {
  // 1.
  if (MusicOn()) player.StopPlayback();
  // 2.
  pc_.DisableInterrupts();
  frameClock.RemoveFrameClock();
  pc_.EnableInterrupts();
  // 3-4. The mask found at start is not kept: every master line comes back.
  pc_.SetVideoMode(platform::kModeText);
  pc_.Out8(platform::port::kPicMasterMask, kAllLinesEnabled);
  // 5-6.
  pc_.DosPrint(assets::kExitText);
  pc_.DosExit(kExitNormal);
}

}  // namespace ironbars::runtime
