// Whole runs of the program on the virtual clock: start-up, the scene
// sequence and the shutdown path, seen from outside as a user would.
#include "runtime/intro.h"

#include <gtest/gtest.h>

#include "assets/exit_text.inc"
#include "runtime/palette.h"
#include "support/recorders.h"

namespace ironbars::runtime {
namespace {

using platform::MachineTime;

// One complete machine with the program on it. Go runs Main inside the machine and returns the
// exit code; the recorders and the program's state can be read afterwards.
struct Program {
  explicit Program(platform::PcConfig config = {}) : pc(clock, std::move(config), &display, &console), intro(pc) {}
  int Go() {
    return pc.Run([this] { intro.Main(); });
  }

  // Declared in the order of construction: pc is built from the clock, display and console, and
  // intro from pc, so those must exist first.
  platform::VirtualClock clock;
  ironbars::testing::RecordingDisplay display;
  ironbars::testing::RecordingConsole console;
  platform::Pc pc;
  Intro intro;
};

// Builds the palette apart from the program's run, as the reference for the frames shown.
std::array<uint8_t, kPaletteBytes> StartupTable() {
  PaletteToolkit toolkit;
  std::array<uint8_t, kPaletteBytes> palette{};
  BuildStartupPalette(toolkit, palette);
  return palette;
}

// The last character of the start text is not expected on the console.
std::string StartText() { return std::string(kStartText.substr(0, kStartText.size() - 1)); }
std::string ExitText() { return std::string(assets::kExitText, sizeof assets::kExitText - 2); }

TEST(IntroRun, WholeSequenceEndsNormallyAndGivesTheMachineBack) {
  Program run;
  EXPECT_EQ(run.Go(), kExitNormal);
  EXPECT_EQ(run.console.text(), StartText() + ExitText());
  EXPECT_EQ(run.console.clears(), 1) << "text mode is set once, at shutdown";
  EXPECT_EQ(run.pc.vga().Mode(), platform::kModeText);
  EXPECT_EQ(run.pc.pic().ReadMask(false), 0x00);
  EXPECT_EQ(run.pc.ReadVector(0x08), platform::Pc::kBiosTimerHandler);
  EXPECT_EQ(run.intro.frameClock.state.ModelSceneStarted, 1);
  EXPECT_EQ(run.intro.frameClock.state.FrameTimerClocks, 17'024);
  EXPECT_EQ(run.intro.frameClock.state.TickReload, 33'916);

  // The camera script ends the opening after about 744 ticks, two frames
  // each; then come the 45 interlude frames.
  const auto& shown = run.display.shown();
  // Must hold before the subtraction below, which is unsigned and would wrap to a huge count. The
  // 2 are the calibration frames.
  ASSERT_GT(shown.size(), 2u + 45u);
  const size_t openingFrames = shown.size() - 2 - 45;
  // Halved because a tick spans about two frames, so some 1,488 opening frames are expected.
  EXPECT_NEAR(static_cast<double>(openingFrames) / 2, 744, 6);
  const double seconds = static_cast<double>(shown.back().time) / platform::kPitInputHz;
  EXPECT_NEAR(seconds, 21.2 + 47 / 70.086, 0.5);
  // Every opening frame added noise (+5 each) and no interlude frame did.
  EXPECT_EQ(run.intro.openingFrame.state.NoisePhase,
            static_cast<uint16_t>(scenes::opening::kNoisePhaseAtLoad + 5 * openingFrames));
}

TEST(IntroRun, EveryFrameAfterTheUploadShowsTheStartupPalette) {
  Program run;
  run.Go();
  const auto table = StartupTable();
  // Starts as zeros, so the entries from 216 up are expected black without being set.
  platform::Dac expected{};
  // The DAC keeps six bits of each component; 216-255 stay black.
  for (size_t i = 0; i < 216 * 3; ++i) expected[i] = table[i] & 0x3F;
  // Skips the frames shown before the upload. The search may run off the end, so the result is
  // checked before it is used.
  size_t first = 0;
  const auto& shown = run.display.shown();
  while (first < shown.size() && shown[first].dac != expected) ++first;
  ASSERT_LT(first, shown.size());
  EXPECT_LE(first, 3u) << "the palette is uploaded right after the frame clock's calibration";
  for (size_t i = first; i < shown.size(); ++i) ASSERT_EQ(shown[i].dac, expected) << "frame " << i;
}

TEST(IntroRun, FrameBufferIsFilledWithColourOneAtStartUp) {
  Program run;
  run.Go();
  const auto frame = run.intro.FrameBuffer();
  // Looked at after the whole run, so a scene that changed any of these 64,000 bytes would fail
  // this too.
  EXPECT_TRUE(std::all_of(frame.begin(), frame.begin() + 64'000, [](uint8_t b) { return b == 1; }));
}

// The cases sit on both sides of the limit: 462,144 bytes less the 262,144 for the three blocks
// leaves 200,000 for the program's own, and one byte fewer must fail.
struct MemoryCase {
  uint32_t freeBytes;
  bool enough;
};

class IntroMemory : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(IntroMemory, TheThreeBlocksNeed262144BytesBesideTheProgramsOwn) {
  platform::PcConfig config;
  config.freeMemoryBytes = GetParam().freeBytes;
  Program run(config);
  const int code = run.Go();
  if (GetParam().enough) {
    EXPECT_EQ(code, kExitNormal);
    return;
  }
  // Running out of memory must end the program before it touches the machine: the mode is never
  // set, no frame is shown and the timer vector is still the BIOS's.
  EXPECT_EQ(code, kExitOutOfMemory);
  EXPECT_EQ(run.console.text(), StartText() + "    ...and we ran outta memory!");
  EXPECT_EQ(run.console.clears(), 0) << "no video mode was ever set";
  EXPECT_TRUE(run.display.shown().empty());
  EXPECT_EQ(run.pc.ReadVector(0x08), platform::Pc::kBiosTimerHandler);
}

INSTANTIATE_TEST_SUITE_P(FreeMemory, IntroMemory,
                         ::testing::Values(MemoryCase{400'000, false}, MemoryCase{462'143, false},
                                           MemoryCase{462'144, true}, MemoryCase{100'000, false},
                                           MemoryCase{0, false}));

TEST(IntroEsc, EscDuringTheOpeningGoesStraightToShutdown) {
  Program run;
  run.pc.ScheduleKey(2 * platform::kPitInputHz, platform::kScanEscape);
  EXPECT_EQ(run.Go(), kExitNormal);
  EXPECT_EQ(run.console.text(), StartText() + ExitText());
  EXPECT_EQ(run.intro.frameClock.state.ModelSceneStarted, 0) << "no interlude, no later scene";
  // The key goes down two seconds in. The last frame shown must come after that, but by less than
  // two frames.
  const MachineTime last = run.display.shown().back().time;
  EXPECT_GE(last, 2 * platform::kPitInputHz);
  EXPECT_LT(last, 2 * platform::kPitInputHz + 2 * 17'025);
}

TEST(IntroEsc, EscHeldFromTheStartEndsAfterTheFirstOpeningFrame) {
  Program run;
  // The key is already down at time zero, yet the calibration and one opening frame still run,
  // because Esc is tested only after a frame.
  run.pc.ScheduleKey(0, platform::kScanEscape);
  EXPECT_EQ(run.Go(), kExitNormal);
  // Two frames of calibration, then one opening frame.
  EXPECT_EQ(run.display.shown().size(), 3u);
  EXPECT_EQ(run.intro.frameClock.state.ModelSceneStarted, 0);
}

// The machine time of the tick at which the camera script ends the opening.
MachineTime OpeningEndTick() {
  Program run;
  MachineTime end = 0;
  // A copy of the original handler, since the table entry is replaced next and calling through the
  // table would make the new handler call itself.
  auto phase2 = run.intro.frameClock.PhaseHandlerTable[2];
  run.intro.frameClock.PhaseHandlerTable[2] = [&] {
    phase2();
    // Looked at after the original handler has run, so a countdown it has just ended is seen on
    // that same tick. Testing end for 0 keeps the first such tick and ignores later ones.
    if (end == 0 && run.intro.frameClock.state.FrameCountdown < 0) end = run.pc.Now();
  };
  run.Go();
  return end;
}

TEST(IntroEsc, EscIsTestedOnlyAfterTheCountdownSoTheLastFrameIgnoresIt) {
  // A separate run finds the tick. The runs below repeat it on their own virtual clocks, so the
  // same machine time falls on the same tick.
  const MachineTime lastTick = OpeningEndTick();
  ASSERT_GT(lastTick, 0u);

  Program run;
  // Esc arrives on the very tick that ends the opening. The countdown is looked at first, so the
  // loop is left before the key is seen.
  run.pc.ScheduleKey(lastTick, platform::kScanEscape);
  EXPECT_EQ(run.Go(), kExitNormal);
  EXPECT_EQ(run.intro.frameClock.state.ModelSceneStarted, 1) << "the interlude ran despite Esc";

  Program earlier;
  // 33,916 clocks is one tick period.
  earlier.pc.ScheduleKey(lastTick - 33'916, platform::kScanEscape);
  earlier.Go();
  EXPECT_EQ(earlier.intro.frameClock.state.ModelSceneStarted, 0) << "one tick earlier, Esc is acted on";
}

TEST(IntroShutdown, AHostRequestTakesTheShutdownPathAtOnce) {
  Program run;
  // Frames are numbered from 0, so a request at frame 100 leaves 101 shown and none after it.
  run.display.At(100, [&] { run.pc.RequestShutdown(); });
  EXPECT_EQ(run.Go(), kExitNormal);
  EXPECT_EQ(run.console.text(), StartText() + ExitText());
  EXPECT_EQ(run.display.shown().size(), 101u);
  EXPECT_EQ(run.pc.vga().Mode(), platform::kModeText);
  EXPECT_EQ(run.pc.ReadVector(0x08), platform::Pc::kBiosTimerHandler);
}

TEST(IntroCommandTail, AnyWordStillRunsThePresentation) {
  platform::PcConfig config;
  config.commandTail = " nomusic";
  Program run(config);
  EXPECT_EQ(run.Go(), kExitNormal);
  EXPECT_FALSE(run.intro.MusicOn());
  // Offset 0x80 of the program prefix holds the length of the command tail: the space and the
  // seven letters make 8.
  EXPECT_EQ(run.pc.Memory(run.intro.runtime.ProgramPrefix, 256)[0x80], 8);
}

}  // namespace
}  // namespace ironbars::runtime

namespace ironbars::runtime {
namespace {

// The same machine with a sound card. The card is attached in Go and not in the constructor, so
// the machine has none until the run begins.
struct ProgramWithCard {
  explicit ProgramWithCard(platform::PcConfig config = {})
      : pc(clock, std::move(config), &display, &console), intro(pc) {}
  int Go() {
    // Has to come before Run, so that the program finds the card at this port when it probes.
    pc.AttachSoundCard(card, 0x220);
    return pc.Run([this] { intro.Main(); });
  }
  platform::VirtualClock clock;
  ironbars::testing::RecordingDisplay display;
  ironbars::testing::RecordingConsole console;
  platform::Pc pc;
  platform::SoundCard card;
  Intro intro;
};

TEST(IntroMusic, WithACardTheInstrumentsAreBuiltAndTheSongPlaysUntilShutdown) {
  ProgramWithCard run;
  // Interrupt 0x0D belongs to IRQ 5. It is read before the run, so that the check at the end shows
  // the old handler was put back.
  const auto vector = run.pc.ReadVector(0x0D);
  EXPECT_EQ(run.Go(), kExitNormal);
  EXPECT_TRUE(run.intro.MusicOn());
  EXPECT_EQ(run.intro.runtime.CardWriteAddress, 68'452u);
  EXPECT_EQ(run.console.atCursor().size(), 15u) << "the spinner turned once per instrument";
  EXPECT_EQ(run.intro.synthesizer.state.NoisePhase(), 57'419);
  // About 50 ticks a second for the whole run, and the card given back.
  const double seconds = static_cast<double>(run.pc.Now()) / platform::kPitInputHz;
  // Scaled by the length of the run, not a fixed count: 20 seconds would need 1,000 calls, give or
  // take 3.
  EXPECT_NEAR(run.intro.player.interruptCalls, seconds * 50, 3);
  EXPECT_EQ(run.pc.ReadVector(0x0D), vector);
  for (size_t v = 0; v < 32; ++v) EXPECT_FALSE(run.card.Voice(v).Playing()) << v;
}

TEST(IntroMusic, AWordOnTheCommandLineSynthesizesNothing) {
  platform::PcConfig config;
  config.commandTail = " nomusic";
  ProgramWithCard run(config);
  EXPECT_EQ(run.Go(), kExitNormal);
  EXPECT_FALSE(run.intro.MusicOn());
  // Still zero, where the run with music ends at 68,452: nothing was written to the card's memory.
  EXPECT_EQ(run.intro.runtime.CardWriteAddress, 0u);
  EXPECT_EQ(run.console.atCursor(), "");
  EXPECT_EQ(run.intro.player.interruptCalls, 0u);
  EXPECT_EQ(run.intro.runtime.CardPort, 0x220) << "the card is still probed";
}

TEST(IntroMusic, TheNoiseStartsFromTheSynthesizersAccumulators) {
  // The opening's first noise phase is 57,419 + 5 with the card and
  // 8,224 + 5 without: the two runs' pictures differ from the first frame.
  ProgramWithCard withCard;
  withCard.Go();
  Program withoutCard;
  withoutCard.Go();
  // Takes off the 2 calibration and 45 interlude frames, which add no noise. Both checks use this
  // one count, so they also fail if the two runs show different numbers of opening frames.
  const size_t frames = std::min(withCard.display.shown().size(), withoutCard.display.shown().size()) - 47;
  EXPECT_EQ(withCard.intro.openingFrame.state.NoisePhase, static_cast<uint16_t>(57'419 + 5 * frames));
  EXPECT_EQ(withoutCard.intro.openingFrame.state.NoisePhase, static_cast<uint16_t>(8'224 + 5 * frames));
}

}  // namespace
}  // namespace ironbars::runtime
