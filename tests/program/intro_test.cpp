// Whole runs of the program on the virtual clock: start-up, the scene
// sequence and the shutdown path, seen from outside as a user would.
#include "program/intro.h"

#include <gtest/gtest.h>

#include "assets/exit_text.inc"
#include "assets/font.inc"
#include "platform/text_screen.h"
#include "runtime/palette.h"
#include "support/recorders.h"

namespace ironbars::program {
namespace {

using platform::MachineTime;

// Members are built in the order they are declared, so the clock, display and console exist before
// the machine that uses them, and the machine before the intro. Reordering them would hand out
// objects not yet constructed.
struct Program {
  explicit Program(platform::PcConfig config = {}) : pc(clock, std::move(config), &display, &console), intro(pc) {}
  int Go() {
    // The program runs inside the machine's Run, which returns its exit code.
    return pc.Run([this] { intro.Main(); });
  }

  platform::VirtualClock clock;
  ironbars::testing::RecordingDisplay display;
  ironbars::testing::RecordingConsole console;
  platform::Pc pc;
  Intro intro;
};

// Builds the palette with a toolkit of its own, so that the expected colours do not come from the
// run being tested.
std::array<uint8_t, runtime::kPaletteBytes> StartupTable() {
  runtime::PaletteToolkit toolkit;
  std::array<uint8_t, runtime::kPaletteBytes> palette{};
  runtime::BuildStartupPalette(toolkit, palette);
  return palette;
}

// The last byte of the constant does not reach the console, so it is cut off here; likewise the
// last two bytes of the exit text's array below.
std::string StartText() { return std::string(kStartText.substr(0, kStartText.size() - 1)); }
std::string ExitText() { return std::string(assets::kExitText, sizeof assets::kExitText - 2); }

TEST(IntroRun, WholeSequenceEndsNormallyAndGivesTheMachineBack) {
  Program run;
  EXPECT_EQ(run.Go(), kExitNormal);
  EXPECT_EQ(run.console.text(), StartText() + ExitText());
  EXPECT_EQ(run.console.clears(), 1) << "text mode is set once, at shutdown";
  EXPECT_EQ(run.pc.vga().Mode(), platform::kModeText);
  // A set bit in the mask blocks an interrupt line, so zero means that none is left blocked.
  EXPECT_EQ(run.pc.pic().ReadMask(false), 0x00);
  // The program's own timer handler must be gone by the end, or the timer would keep calling into
  // a finished program.
  EXPECT_EQ(run.pc.ReadVector(0x08), platform::Pc::kBiosTimerHandler);
  EXPECT_EQ(run.intro.frameClock.state.ModelSceneStarted, 1);
  EXPECT_EQ(run.intro.frameClock.state.FrameTimerClocks, 17'024);
  // A tick of 33,916 clocks is a little under two display frames, or about 35.18 ticks a second.
  EXPECT_EQ(run.intro.frameClock.state.TickReload, 33'916);
}

// The machine times at which the timeline's phase changes, tick by tick.
struct Stages {
  MachineTime openingEnd = 0;  // the camera sets the countdown to -1
  MachineTime modelStart = 0;  // the first call of the model script
  MachineTime modelEnd = 0;    // the script's last step
  uint32_t modelTicks = 0;
};

TEST(IntroRun, TheStagesLastAsTheirScriptsSay) {
  Program run;
  Stages stages;
  {
    auto& table = run.intro.frameClock.PhaseHandlerTable;
    auto phase2 = table[2];
    table[2] = [&] {
      phase2();
      if (stages.openingEnd == 0 && run.intro.frameClock.state.FrameCountdown < 0) stages.openingEnd = run.pc.Now();
    };
    auto phase3 = table[3];
    table[3] = [&] {
      if (stages.modelStart == 0) stages.modelStart = run.pc.Now();
      ++stages.modelTicks;
      phase3();
      if (run.intro.modelScene.state.SceneEndFlag != 0 && stages.modelEnd == 0) stages.modelEnd = run.pc.Now();
    };
  }
  EXPECT_EQ(run.Go(), kExitNormal);
  const double tick = 33'916.0;
  // The camera ends the opening after about 744 ticks; 45 interlude frames
  // (about 22 ticks) later the model script starts and runs 1,753 ticks.
  EXPECT_NEAR(static_cast<double>(stages.openingEnd) / tick, 744, 6);
  // 45 frames at 70.086 Hz last 0.642 seconds, which is 22.6 ticks.
  EXPECT_NEAR(static_cast<double>(stages.modelStart - stages.openingEnd) / tick, 45 / 70.086 * 35.18, 2);
  EXPECT_EQ(stages.modelTicks, 1753u);
  // 1,753 calls have 1,752 gaps between them. The equality is exact because both times are taken
  // inside tick handlers, about 49.8 seconds apart.
  EXPECT_EQ(stages.modelEnd - stages.modelStart, 1752u * 33'916);
  EXPECT_EQ(run.intro.frameClock.state.TimelinePhase, 4);
  // The interlude added no noise; every opening frame did.
  const auto& shown = run.display.shown();
  const auto openingFrames = static_cast<size_t>(
      std::count_if(shown.begin(), shown.end(), [&](const auto& s) { return s.time <= stages.openingEnd; }));
  // Each opening frame adds 5 to the phase. The two calibration pictures are shown before the
  // opening and add nothing, so they are subtracted.
  EXPECT_NEAR(static_cast<double>(run.intro.openingFrame.state.NoisePhase),
              static_cast<double>(scenes::opening::kNoisePhaseAtLoad + 5 * (openingFrames - 2)), 10);
  // The model scene presents one frame per display period; then the closing
  // scene's 479 retraces at least.
  const auto afterModel = static_cast<size_t>(
      std::count_if(shown.begin(), shown.end(), [&](const auto& s) { return s.time > stages.modelEnd; }));
  EXPECT_GE(afterModel, 479u);
  EXPECT_LE(afterModel, 479u + 4u);
  const auto modelFrames = static_cast<size_t>(std::count_if(shown.begin(), shown.end(), [&](const auto& s) {
    return s.time > stages.modelStart && s.time <= stages.modelEnd;
  }));
  // 59,420,832 clocks divided by 17,024.5 is about 3,490 pictures; a scene that missed display
  // periods would show fewer.
  EXPECT_NEAR(static_cast<double>(modelFrames), 1752 * tick / 17'024.5, 4);
  const double seconds = static_cast<double>(shown.back().time) / platform::kPitInputHz;
  // About 21.1 seconds of opening, 0.6 of interlude, 49.8 of model scene and 6.8 of closing scene.
  EXPECT_NEAR(seconds, 78.5, 1.0) << "the whole presentation";
}

TEST(IntroRun, EveryFrameAfterTheUploadShowsTheStartupPalette) {
  Program run;
  run.Go();
  const auto table = StartupTable();
  platform::Dac expected{};
  // The DAC keeps six bits of each component; 216-255 stay black.
  for (size_t i = 0; i < 216 * 3; ++i) expected[i] = table[i] & 0x3F;
  size_t first = 0;
  const auto& shown = run.display.shown();
  while (first < shown.size() && shown[first].dac != expected) ++first;
  // Without this check a palette that never appeared would let the loops below run over nothing.
  ASSERT_LT(first, shown.size());
  EXPECT_LE(first, 3u) << "the palette is uploaded right after the frame clock's calibration";
  // Until the model scene uploads its own.
  size_t last = first;
  while (last < shown.size() && shown[last].dac == expected) ++last;
  // 744 ticks are about 1,480 frames, and the interlude adds 45, so 1,400 leaves room for the
  // start and for rounding.
  EXPECT_GT(last - first, 1400u) << "the opening and the interlude";
  // Once replaced, the start-up palette must not come back, not even for a single picture.
  for (size_t i = last; i < shown.size(); ++i) ASSERT_NE(shown[i].dac, expected) << "frame " << i;
}

TEST(IntroRun, FrameBufferIsFilledWithColourOneAtStartUp) {
  Program run;
  bool filled = false;
  // Picture 1 is a calibration frame: start-up has filled the buffer by then.
  run.display.At(1, [&] {
    const auto frame = run.intro.FrameBuffer();
    filled = std::all_of(frame.begin(), frame.begin() + 64'000, [](uint8_t b) { return b == 1; });
  });
  run.Go();
  EXPECT_TRUE(filled);
}

struct MemoryCase {
  uint32_t freeBytes;
  bool enough;
};

class IntroMemory : public ::testing::TestWithParam<MemoryCase> {};

// The program itself takes 200,000 bytes: 462,144 - 262,144. The cases 462,143 and 462,144 stand
// on either side of the limit, so one byte decides the outcome.
TEST_P(IntroMemory, TheThreeBlocksNeed262144BytesBesideTheProgramsOwn) {
  platform::PcConfig config;
  config.freeMemoryBytes = GetParam().freeBytes;
  Program run(config);
  const int code = run.Go();
  if (GetParam().enough) {
    EXPECT_EQ(code, kExitNormal);
    return;
  }
  EXPECT_EQ(code, kExitOutOfMemory);
  EXPECT_EQ(run.console.text(), StartText() + "    ...and we ran outta memory!");
  // The allocation has to be tried before any video mode is set. Otherwise the message would be
  // wiped or written to a graphics screen.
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
  // Two seconds falls well inside the opening, which lasts about 21.
  run.pc.ScheduleKey(2 * platform::kPitInputHz, platform::kScanEscape);
  EXPECT_EQ(run.Go(), kExitNormal);
  EXPECT_EQ(run.console.text(), StartText() + ExitText());
  EXPECT_EQ(run.intro.frameClock.state.ModelSceneStarted, 0) << "no interlude, no later scene";
  const MachineTime last = run.display.shown().back().time;
  // The lower bound shows that the program was still drawing when the key arrived, the upper one
  // that it stopped within two frames.
  EXPECT_GE(last, 2 * platform::kPitInputHz);
  EXPECT_LT(last, 2 * platform::kPitInputHz + 2 * 17'025);
}

TEST(IntroEsc, EscHeldFromTheStartEndsAfterTheFirstOpeningFrame) {
  Program run;
  // The key is already down during calibration, which does not look at it. The opening tests it
  // after drawing, so one frame still appears.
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
  // The original handler is copied before the table entry is replaced. A reference to the entry
  // would make the wrapper call itself.
  auto phase2 = run.intro.frameClock.PhaseHandlerTable[2];
  run.intro.frameClock.PhaseHandlerTable[2] = [&] {
    // The handler runs first because it is what sets the countdown negative. The check for zero
    // keeps the first such tick.
    phase2();
    if (end == 0 && run.intro.frameClock.state.FrameCountdown < 0) end = run.pc.Now();
  };
  run.Go();
  return end;
}

TEST(IntroEsc, EscIsTestedOnlyAfterTheCountdownSoTheLastFrameIgnoresIt) {
  // The virtual clock makes runs repeatable, so a tick time measured in one run can be used to
  // place a key in another.
  const MachineTime lastTick = OpeningEndTick();
  ASSERT_GT(lastTick, 0u);

  Program run;
  // The key and the final tick share one machine time. The loop sees the expired countdown first
  // and leaves without testing Esc.
  run.pc.ScheduleKey(lastTick, platform::kScanEscape);
  EXPECT_EQ(run.Go(), kExitNormal);
  EXPECT_EQ(run.intro.frameClock.state.ModelSceneStarted, 1) << "the interlude ran despite Esc";

  Program earlier;
  // One tick is nearly two frames, which leaves the loop time to test the key before the countdown
  // ends.
  earlier.pc.ScheduleKey(lastTick - 33'916, platform::kScanEscape);
  earlier.Go();
  EXPECT_EQ(earlier.intro.frameClock.state.ModelSceneStarted, 0) << "one tick earlier, Esc is acted on";
}

TEST(IntroEsc, EscDuringTheModelSceneGoesStraightToShutdown) {
  Program run;
  // The model scene runs from about 21.8 to 71.6 seconds, so 30 lies well inside it.
  run.pc.ScheduleKey(30 * platform::kPitInputHz, platform::kScanEscape);
  EXPECT_EQ(run.Go(), kExitNormal);
  EXPECT_EQ(run.console.text(), StartText() + ExitText());
  EXPECT_EQ(run.intro.modelScene.state.SceneEndFlag, 0);
  EXPECT_EQ(run.intro.frameClock.state.TimelinePhase, 3) << "the model scene was running";
  EXPECT_GT(run.intro.modelScene.state.camera.CameraPitch, 190 * 256) << "its camera tilting up";
  const MachineTime last = run.display.shown().back().time;
  EXPECT_LT(last, 30 * platform::kPitInputHz + 2 * 17'025) << "one more frame at most";
}

TEST(IntroShutdown, AHostRequestTakesTheShutdownPathAtOnce) {
  Program run;
  run.display.At(100, [&] { run.pc.RequestShutdown(); });
  EXPECT_EQ(run.Go(), kExitNormal);
  EXPECT_EQ(run.console.text(), StartText() + ExitText());
  // Pictures are numbered from 0, so the picture that makes the request is the 101st and the last.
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
  // DOS keeps the length of the command tail at offset 0x80 of the program prefix; a space and
  // seven letters make 8.
  EXPECT_EQ(run.pc.Memory(run.intro.runtime.ProgramPrefix, 256)[0x80], 8);
}

}  // namespace
}  // namespace ironbars::program

namespace ironbars::program {
namespace {

struct ProgramWithCard {
  explicit ProgramWithCard(platform::PcConfig config = {})
      : pc(clock, std::move(config), &display, &console), intro(pc) {}
  int Go() {
    // The card is attached just before the run, so a test can first read the interrupt vectors as
    // they were without it.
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
  const auto vector = run.pc.ReadVector(0x0D);
  EXPECT_EQ(run.Go(), kExitNormal);
  EXPECT_TRUE(run.intro.MusicOn());
  EXPECT_EQ(run.intro.runtime.CardWriteAddress, 68'452u);
  EXPECT_EQ(run.console.atCursor().size(), 15u) << "the spinner turned once per instrument";
  EXPECT_EQ(run.intro.synthesizer.state.NoisePhase(), 57'419);
  // About 50 ticks a second for the whole run, and the card given back.
  const double seconds = static_cast<double>(run.pc.Now()) / platform::kPitInputHz;
  // 50 calls a second over about 78.5 seconds is some 3,900. The margin of three is 60
  // milliseconds, so the player must start early and lose hardly any ticks.
  EXPECT_NEAR(run.intro.player.interruptCalls, seconds * 50, 3);
  EXPECT_EQ(run.pc.ReadVector(0x0D), vector);
  // A voice left running would go on sounding after the program has ended.
  for (size_t v = 0; v < 32; ++v) EXPECT_FALSE(run.card.Voice(v).Playing()) << v;
}

// Notes when the picture changes: the times of the pictures whose pixels
// differ from the one before.
class ChangeDisplay final : public platform::DisplaySink {
 public:
  void ScanOut(const platform::Picture& picture) override {
    // The comparison must come before the copy. The first picture is compared with an all-zero
    // screen, so it counts as a change just when it has a pixel that is not zero.
    if (picture.pixels != last_) changes.push_back(picture.time);
    last_ = picture.pixels;
  }
  std::vector<MachineTime> changes;

 private:
  std::array<uint8_t, platform::kScreenBytes> last_{};
};

struct RowRead {
  MachineTime time;
  uint16_t position;
  uint16_t row;
};

// The song marks each turn of the pictures with a change of its own: the
// row that begins a new section is read within one row of the moment.
TEST(IntroMusic, TheSongTurnsWithThePictures) {
  platform::VirtualClock clock;
  ChangeDisplay display;
  platform::Pc pc(clock, {}, &display);
  platform::SoundCard card;
  pc.AttachSoundCard(card, 0x220);
  Intro intro(pc);

  // Each handler call's first write comes before the tick engine moves: the
  // call reads a row when its tick count reaches the speed.
  std::vector<RowRead> rows;
  uint32_t lastCall = 0;
  intro.player.SetWriteObserver([&](const audio::player::CardWrite& w) {
    // One call makes many writes. Remembering the call's tick number keeps the first and ignores
    // the others, whose state may already have moved on.
    if (!w.inInterrupt || w.tick == lastCall) return;
    lastCall = w.tick;
    const audio::player::PlayerState& s = intro.player.state;
    // A row is due when the next tick count reaches the speed. At speed 6, a count of 4 gives 5
    // and is skipped, while 5 gives 6 and reads a row.
    if (static_cast<int16_t>(s.tick + 1) < static_cast<int16_t>(s.speed)) return;
    // A pattern has 64 rows. Past the last one, the coming read is row 0 of the next position,
    // which the player's state does not show yet.
    rows.push_back(s.row >= 64 ? RowRead{pc.Now(), static_cast<uint16_t>(s.orderPosition + 1), 0}
                               : RowRead{pc.Now(), s.orderPosition, s.row});
  });
  MachineTime modelStart = 0, eyesLit = 0, backingOut = 0, modelEnd = 0;
  auto& table = intro.frameClock.PhaseHandlerTable;
  auto model = table[3];
  table[3] = [&] {
    // The start is noted before the handler runs, the other moments after it, because the handler
    // is what brings them about.
    if (modelStart == 0) modelStart = pc.Now();
    model();
    const auto& m = intro.modelScene.state;
    if (eyesLit == 0 && m.EyeColours[0] != 3) eyesLit = pc.Now();
    if (backingOut == 0 && m.ScriptStep == 5) backingOut = pc.Now();
    if (modelEnd == 0 && m.SceneEndFlag != 0) modelEnd = pc.Now();
  };
  ASSERT_EQ(pc.Run([&] { intro.Main(); }), kExitNormal);
  // The melt: the first picture to change after the logo's long hold.
  MachineTime melt = 0;
  for (size_t i = 1; i < display.changes.size(); ++i) {
    // More than three seconds without a change marks the hold. The search does not stop at a
    // match, so if there were several holds the last would count.
    if (display.changes[i] > modelEnd && display.changes[i] - display.changes[i - 1] > 3 * platform::kPitInputHz) {
      melt = display.changes[i];
    }
  }
  ASSERT_NE(melt, 0u);

  struct Moment {
    const char* what;
    MachineTime time;
    uint16_t position;
    uint16_t row;
    // It serves as the allowed distance. At 50 ticks a second, 0.12 seconds is a row of 6 ticks,
    // 0.08 one of 4 and 0.06 one of 3.
    double rowSeconds;  // the length of a row there
  };
  for (const Moment& m :
       {Moment{"the model scene's first tick", modelStart, 7, 0, 0.12}, Moment{"the eyes light", eyesLit, 14, 43, 0.06},
        Moment{"the camera backs out", backingOut, 16, 24, 0.06}, Moment{"the closing scene", modelEnd, 19, 0, 0.08},
        Moment{"the melt", melt, 20, 0, 0.06}}) {
    SCOPED_TRACE(m.what);
    const auto read = std::find_if(rows.begin(), rows.end(),
                                   [&](const RowRead& r) { return r.position == m.position && r.row == m.row; });
    ASSERT_NE(read, rows.end());
    // Both times become doubles before the subtraction, since the row may be read on either side
    // of the moment.
    const double apart =
        std::abs(static_cast<double>(read->time) - static_cast<double>(m.time)) / platform::kPitInputHz;
    EXPECT_LT(apart, m.rowSeconds) << "position " << m.position << " row " << m.row;
  }
}

// The card is found but left unused: no sample data is written, no spinner is drawn and no player
// interrupt comes.
TEST(IntroMusic, AWordOnTheCommandLineSynthesizesNothing) {
  platform::PcConfig config;
  config.commandTail = " nomusic";
  ProgramWithCard run(config);
  EXPECT_EQ(run.Go(), kExitNormal);
  EXPECT_FALSE(run.intro.MusicOn());
  EXPECT_EQ(run.intro.runtime.CardWriteAddress, 0u);
  EXPECT_EQ(run.console.atCursor(), "");
  EXPECT_EQ(run.intro.player.interruptCalls, 0u);
  EXPECT_EQ(run.intro.runtime.CardPort, 0x220) << "the card is still probed";
}

TEST(IntroMusic, TheNoiseStartsFromTheSynthesizersAccumulators) {
  // The opening's first noise phase is 57,419 + 5 with the card and
  // 8,224 + 5 without: the two runs' pictures differ from the first frame.
  // Both add noise on the same frames: the difference stays that of the
  // start, so three seconds of the opening show it as well as the whole run.
  ProgramWithCard withCard;
  // Both runs get the key at the same time, so that they draw the same number of noisy frames and
  // the difference of their phases stays constant.
  withCard.pc.ScheduleKey(3 * platform::kPitInputHz, platform::kScanEscape);
  withCard.Go();
  Program withoutCard;
  withoutCard.pc.ScheduleKey(3 * platform::kPitInputHz, platform::kScanEscape);
  withoutCard.Go();
  ASSERT_EQ(withCard.intro.frameClock.state.ModelSceneStarted, 0) << "the opening was running";
  ASSERT_GT(withCard.display.shown().size(), 150u) << "frames of the opening, each with its noise";
  // Subtraction widens to int. Casting back to 16 bits compares modulo 65,536, so the result of
  // 49,195 holds even if one phase has wrapped.
  EXPECT_EQ(static_cast<uint16_t>(withCard.intro.openingFrame.state.NoisePhase -
                                  withoutCard.intro.openingFrame.state.NoisePhase),
            static_cast<uint16_t>(57'419 - 8'224));
}

}  // namespace
}  // namespace ironbars::program

// The text screens: what the intro prints, in the text page as DOS and the
// BIOS put it there.
namespace ironbars::program {
namespace {

using platform::TextScreen;

// Each row's characters without the blanks at its end.
std::vector<std::string> Rows(const TextScreen& screen) {
  std::vector<std::string> rows;
  for (uint32_t row = 0; row < platform::kTextRows; ++row) {
    std::string line;
    for (uint32_t column = 0; column < platform::kTextColumns; ++column) {
      line += static_cast<char>(screen.cells[(row * platform::kTextColumns + column) * 2]);
    }
    // On a blank row the search returns npos, and npos + 1 wraps to 0, so the row becomes an empty
    // string.
    rows.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
  }
  return rows;
}

bool AllAttributesAre(const TextScreen& screen, uint8_t attribute) {
  // Attributes are the odd bytes of the page, characters the even ones.
  for (uint32_t at = 1; at < platform::kTextPageBytes; at += 2) {
    if (screen.cells[at] != attribute) return false;
  }
  return true;
}

// The text must end in a line end, because the next line's start is worked out from the one just
// found.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

TEST(IntroTextScreen, TheExitTextStandsInTheTextPageWithTheCursorAfterIt) {
  Program run;
  ASSERT_EQ(run.Go(), kExitNormal);
  const TextScreen screen = run.pc.CurrentTextScreen();
  std::vector<std::string> expected = Lines(ExitText());
  ASSERT_EQ(expected.size(), 8u);
  expected.resize(platform::kTextRows);  // the mode set cleared the rest
  EXPECT_EQ(Rows(screen), expected);
  EXPECT_TRUE(AllAttributesAre(screen, platform::kTextBlankAttribute)) << "DOS keeps the cells' attribute";
  // Eight lines, each ended by a line end, leave the cursor at the start of row 8, counted from 0.
  EXPECT_EQ(screen.cursor, (platform::TextCursor{0, 8, 13, 14})) << "after the last line end";
  EXPECT_TRUE(screen.blink);
}

TEST(IntroTextScreen, TheMemoryFailureContinuesTheStartLineAndTheProgramEndsInTextMode) {
  platform::PcConfig config;
  // 300,000 bytes are below the 462,144 the program needs, so the allocation fails.
  config.freeMemoryBytes = 300'000;
  Program run(config);
  ASSERT_EQ(run.Go(), kExitOutOfMemory);
  const TextScreen screen = run.pc.CurrentTextScreen();
  std::vector<std::string> expected(platform::kTextRows);
  expected[0] = "Run for your life...    ...and we ran outta memory!";
  EXPECT_EQ(Rows(screen), expected);
  // Neither message ends its line, so the cursor stands in row 0 right after the 20 + 31 = 51
  // characters.
  EXPECT_EQ(screen.cursor.column, expected[0].size());
  EXPECT_EQ(screen.cursor.row, 0);
}

// Keeps the text screen after each character the BIOS writes.
class ScreenAtEachTurn final : public platform::TextConsole {
 public:
  void Write(std::string_view) override {}
  // Copies the whole page at each turn, because the next turn overwrites the same cell and the
  // final screen would show just the last one.
  void PutCharAtCursor(char, uint16_t) override { screens.push_back(pc->CurrentTextScreen()); }
  void Clear() override {}
  platform::Pc* pc = nullptr;
  std::vector<TextScreen> screens;
};

TEST(IntroTextScreen, TheSpinnerTurnsInTheCellAfterTheStartTextAndTheCursorStaysThere) {
  platform::VirtualClock clock;
  ScreenAtEachTurn console;
  platform::Pc pc(clock, {}, nullptr, &console);
  // The machine needs the console when it is built and the console needs the machine, so the
  // pointer is filled in afterwards, before the run writes anything.
  console.pc = &pc;
  platform::SoundCard card;
  pc.AttachSoundCard(card, 0x220);
  Intro intro(pc);
  pc.Run([&intro] { intro.Main(); });

  // The counter has already moved to 1 at the first turn, so the sequence opens with the backslash
  // and reaches the dash at turn 4.
  const std::string turns = "\\|/-\\|/-\\|/-\\|/";  // the counter's 1st to 15th value of "-\|/"
  ASSERT_EQ(console.screens.size(), turns.size());
  for (size_t i = 0; i < turns.size(); ++i) {
    const TextScreen& screen = console.screens[i];
    std::vector<std::string> expected(platform::kTextRows);
    expected[0] = StartText() + turns[i];
    EXPECT_EQ(Rows(screen), expected) << "turn " << i + 1;
    EXPECT_TRUE(AllAttributesAre(screen, platform::kTextBlankAttribute));
    // The BIOS call writes a character without moving the cursor, so each turn replaces the one
    // before in column 20.
    EXPECT_EQ(screen.cursor.column, StartText().size());
    EXPECT_EQ(screen.cursor.row, 0);
  }
}

TEST(IntroTextScreen, TheFontDrawsEveryCharacterTheIntroPrints) {
  ProgramWithCard run;
  run.Go();
  platform::PcConfig config;
  config.freeMemoryBytes = 300'000;
  // The memory message appears just when allocation fails, so a second run is needed to collect
  // it.
  Program failed(config);
  failed.Go();
  const std::string printed = run.console.text() + run.console.atCursor() + failed.console.text();
  ASSERT_EQ(run.console.atCursor().size(), 15u);
  for (const char c : printed) {
    // These draw nothing, so an empty glyph is right for them.
    if (c == ' ' || c == '\r' || c == '\n') continue;
    // char may be signed. Without the cast, a code above 127 would become a negative index into
    // the font.
    const auto code = static_cast<uint8_t>(c);
    const auto glyph = std::span(assets::kTextFont).subspan(code * platform::kFontGlyphBytes, 16);
    EXPECT_TRUE(std::any_of(glyph.begin(), glyph.end(), [](uint8_t row) { return row != 0; }))
        << "no glyph for '" << c << "'";
  }
}

}  // namespace
}  // namespace ironbars::program
