#include "program/intro.h"

#include <algorithm>

#include "assets/exit_text.inc"
#include "assets/song.h"
#include "platform/bits.h"
#include "platform/ports.h"

namespace ironbars::program {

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
  frameClock.PhaseHandlerTable[runtime::kMiddleLinePhase] = [this] { cameraScript.CameraPhase0(); };
  frameClock.PhaseHandlerTable[runtime::kBottomLinePhase] = [this] { cameraScript.CameraPhase1(); };
  frameClock.PhaseHandlerTable[runtime::kTopLinePhase] = [this] { cameraScript.CameraPhase2(); };
  frameClock.PhaseHandlerTable[runtime::kModelScriptPhase] = [this] { modelScene.StepModelScript(); };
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
  // Give DOS back what the program does not need; the result does not
  // matter, the allocations below succeed or fail on their own.
  static_cast<void>(pc_.DosResizeBlock(pc_.ProgramPrefixSegment(), kOwnBlockParagraphs));
  // The start text has no line end: the synthesizer's spinner turns right
  // after it. The prefix's segment is kept for the environment and the
  // command tail read below.
  pc_.DosPrint(kStartText);
  runtime.ProgramPrefix = pc_.ProgramPrefixSegment();

  // The three blocks, in this order; nothing has been changed yet, so a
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

  // The frame buffer's 320x200 picture starts in the background colour.
  std::fill_n(FrameBuffer().begin(), platform::kScreenBytes, kBackgroundColour);

  // The environment block's segment is the prefix's word at 2Ch.
  const std::span<uint8_t> prefix = pc_.Memory(runtime.ProgramPrefix, 256);
  const auto environmentSegment = MakeWord(prefix[kEnvironmentField], prefix[kEnvironmentField + 1]);
  // Found or not, the settings it leaves are the ones to use.
  static_cast<void>(player.ReadCardSettings(pc_.Memory(environmentSegment, platform::Pc::kEnvironmentCapacity)));
  const bool cardFound = player.ProbeCardPort() == 0;
  // Any command tail turns the music off.
  if (cardFound && prefix[kCommandTailLength] == 0) {
    synthesizer.SynthesizeInstruments();
    player.InitPlayer();
  }
  // The noise counter shares its storage with the synthesizer's first two
  // fraction accumulators.
  openingFrame.state.NoisePhase = synthesizer.state.NoisePhase();

  // Only the keyboard line stays masked for the whole run (Esc is polled
  // from the keyboard controller), whatever the player's set-up wrote to the
  // mask; then the 320x200 256-colour mode.
  pc_.Out8(platform::port::kPicMasterMask, kRunMask);
  pc_.SetVideoMode(platform::kModeGraphics);
  // From here on the card's timer interrupt drives the song.
  if (MusicOn()) player.StartPlayback();

  // The frame clock takes the timer's interrupt, then the first palette is
  // built in the work buffer and uploaded.
  frameClock.InstallFrameClock();
  std::span<uint8_t, runtime::kPaletteBytes> startupPalette = WorkBuffer().first<runtime::kPaletteBytes>();
  runtime::BuildStartupPalette(palette, startupPalette);
  runtime::UploadPalette(pc_, startupPalette);
}

bool Intro::EscPressed() { return pc_.In8(platform::port::kKeyboardData) == platform::kScanEscape; }

void Intro::Shutdown() {
  // Every change start-up made is undone, the song first; the timer's vector
  // and standard rate come back with interrupts off.
  if (MusicOn()) player.StopPlayback();
  pc_.DisableInterrupts();
  frameClock.RemoveFrameClock();
  pc_.EnableInterrupts();
  // Text mode, and every master interrupt line enabled: the mask found at
  // start is not kept.
  pc_.SetVideoMode(platform::kModeText);
  pc_.Out8(platform::port::kPicMasterMask, kAllLinesEnabled);
  // The exit text, then the DOS exit service: this never returns.
  pc_.DosPrint(assets::kExitText);
  pc_.DosExit(kExitNormal);
}

}  // namespace ironbars::program
