/*
 * Runs a Pc on a virtual clock and checks it through what a program and its host can observe: port
 * reads, handler calls, pictures and text screens passed to the display, console text and memory
 * bytes. Most timing tests set a mode, then call WaitRetrace, whose polling of the status port
 * lets machine time run to the next frame. The interrupt tests must also store a registered
 * handler in the vector and, to get further ticks, signal the end of each interrupt. The Machine
 * tests share one fixture layout, built afresh for each test; the others build their own Pc, with
 * a configuration or sink of their own where they need one.
 */
#include "platform/pc.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ports.h"
#include "support/recorders.h"

namespace ironbars::platform {
namespace {

using ironbars::testing::RecordingConsole;
using ironbars::testing::RecordingDisplay;

// Polls like a retrace wait: until the bit is clear, then until it is set.
void WaitRetrace(Pc& pc) {
  // A caller may still be inside the retrace that ended its last wait. Without this first loop the
  // second would end at once, and two waits in a row would return in the same frame.
  while (pc.In8(port::kInputStatus1) & kVerticalRetraceBit) {
  }
  while (!(pc.In8(port::kInputStatus1) & kVerticalRetraceBit)) {
  }
}

// Loads counter 0 the way a PC program does: the control byte announces low byte then high byte in
// square-wave mode, so the two data writes must keep this order. A count of 5000 (0x1388) goes out
// as 0x88, then 0x13; a count of 0 stands for 65,536.
void ProgramTimer(Pc& pc, uint16_t count) {
  pc.Out8(port::kPitControl, 0x36);
  pc.Out8(port::kPitCounter0, LowByte(count));
  pc.Out8(port::kPitCounter0, HighByte(count));
}

class Machine : public ::testing::Test {
 protected:
  VirtualClock clock;
  RecordingDisplay display;
  RecordingConsole console;
  // Declared last because it is built from the three members above: they exist before the machine
  // starts and are destroyed after it.
  Pc pc{clock, {}, &display, &console};
};

TEST_F(Machine, RetraceWaitReturnsAtTheRetraceAndTwoWaitsAreOneFrameApart) {
  pc.SetVideoMode(kModeGraphics);
  WaitRetrace(pc);
  const MachineTime first = pc.Now();
  WaitRetrace(pc);
  const MachineTime second = pc.Now();
  // An exact match, not a near one: both waits must return equally far into their retraces, or the
  // difference would show here.
  EXPECT_EQ(second - first, pc.vga().RetraceStart(2) - pc.vga().RetraceStart(1));
  EXPECT_EQ(pc.vga().PeriodAt(second), 2u);
  // A frame of about 17,024 clocks has 449 lines, some 38 clocks each, so the two-line retrace
  // lasts about 76 clocks.
  EXPECT_LT(second - pc.vga().RetraceStart(2), 80u) << "returns within the retrace";
}

TEST_F(Machine, TimerLatchedOneFrameAfterLoadingReads65536MinusTwiceT) {
  pc.SetVideoMode(kModeGraphics);
  WaitRetrace(pc);
  // The zero count loads 65,536. In square-wave mode the counter drops by two per clock, so after
  // a frame of 17,024 clocks it reads 65,536 - 34,048 = 31,488.
  ProgramTimer(pc, 0);
  WaitRetrace(pc);
  // Latches counter 0, so that the two reads below return halves of one value.
  pc.Out8(port::kPitControl, 0x00);
  // Read in a statement of its own: C++ leaves the order of argument evaluation open, and the port
  // gives the low byte first.
  const uint8_t low = pc.In8(port::kPitCounter0);
  EXPECT_EQ(MakeWord(low, pc.In8(port::kPitCounter0)), 65'536 - 2 * 17'024);
}

TEST_F(Machine, TimerInterruptsAreDeliveredInOrderAtTheirOwnTimes) {
  std::vector<MachineTime> ticks;
  const FarPointer handler = pc.RegisterHandler([&] {
    ticks.push_back(pc.Now());
    // Without this the interrupt controller would hold back all later ticks, and the list would
    // stop at one entry.
    pc.Out8(port::kPicMasterCommand, kEndOfInterrupt);
  });
  // Kept off until both the vector and the new count are in place, so that no tick reaches a
  // half-made setup.
  pc.DisableInterrupts();
  pc.WriteVector(0x08, handler);
  pc.SetVideoMode(kModeGraphics);
  // Taken before the timer's port writes, so the exact tick times below also demand that those
  // writes cost no machine time.
  const MachineTime loaded = pc.Now();
  ProgramTimer(pc, 5000);
  pc.EnableInterrupts();
  for (int i = 0; i < 3; ++i) WaitRetrace(pc);  // about 51,000 clocks: ten ticks
  ASSERT_EQ(ticks.size(), (pc.Now() - loaded) / 5000);
  for (size_t i = 0; i < ticks.size(); ++i) EXPECT_EQ(ticks[i], loaded + 5000 * (i + 1));
}

TEST_F(Machine, TicksWaitWhileInterruptsAreDisabledAndMergeIntoOne) {
  int ticks = 0;
  const FarPointer handler = pc.RegisterHandler([&] {
    ++ticks;
    pc.Out8(port::kPicMasterCommand, kEndOfInterrupt);
  });
  pc.WriteVector(0x08, handler);
  pc.SetVideoMode(kModeGraphics);
  pc.DisableInterrupts();
  ProgramTimer(pc, 1000);
  // About 17 timer periods of 1000 clocks pass here with interrupts off. The controller remembers
  // a waiting request as a single bit, so they leave one tick, not seventeen.
  WaitRetrace(pc);
  EXPECT_EQ(ticks, 0);
  pc.EnableInterrupts();
  EXPECT_EQ(ticks, 0) << "the request is taken at the next operation";
  pc.In8(port::kKeyboardData);
  EXPECT_EQ(ticks, 1);
}

// The handler deliberately sends no end of interrupt. Three frames at 1000 clocks a tick would
// otherwise bring about fifty calls; the line stays in service, so the count must remain 1. A
// nested call would raise the depth to 2 before the first had lowered it.
TEST_F(Machine, AHandlerNeverNestsAndWithoutEndOfInterruptNoFurtherTickComes) {
  int depth = 0;
  int maxDepth = 0;
  int ticks = 0;
  const FarPointer handler = pc.RegisterHandler([&] {
    ++ticks;
    maxDepth = std::max(maxDepth, ++depth);
    WaitRetrace(pc);  // a handler that waits: time stands still inside it
    --depth;
  });
  pc.WriteVector(0x08, handler);
  pc.SetVideoMode(kModeGraphics);
  ProgramTimer(pc, 1000);
  for (int i = 0; i < 3; ++i) WaitRetrace(pc);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(maxDepth, 1);
}

TEST_F(Machine, TheBiosTimerHandlerCountsTicksOfTheDay) {
  pc.SetVideoMode(kModeGraphics);
  for (int i = 0; i < 10; ++i) WaitRetrace(pc);  // 10 frames, just over two 65,536-clock ticks
  const auto bda = pc.Memory(0x0040, 0x70);
  // The BIOS data area keeps its tick count from 0040:006C. Comparing the low byte is enough for
  // so short a run: 170,000 clocks / 65,536 gives 2.
  EXPECT_EQ(bda[0x6C], pc.Now() / 65'536);
}

TEST_F(Machine, ASecondCopyInOnePeriodWaitsForTheNextAndEachPictureShowsOnce) {
  pc.SetVideoMode(kModeGraphics);
  WaitRetrace(pc);
  std::vector<uint8_t> screen(kScreenBytes);
  for (uint8_t colour = 1; colour <= 4; ++colour) {
    std::fill(screen.begin(), screen.end(), colour);
    // The first copy is written at once, as none has been made in this period. The second waits
    // for the next retrace, which shows colour 1, the third for the one showing 2, the fourth for
    // the one showing 3; the wait after the loop shows 4. The buffer is refilled each time, so a
    // copy must be finished with it on return.
    pc.CopyToScreen(screen);
  }
  WaitRetrace(pc);
  // Frames: the first (colour 0) before the copies, then 1, 2, 3 and 4 once each.
  ASSERT_GE(display.shown().size(), 5u);
  std::vector<uint8_t> firsts;
  for (const auto& shown : display.shown()) firsts.push_back(shown.firstPixel);
  EXPECT_EQ(firsts, (std::vector<uint8_t>{0, 1, 2, 3, 4}));
}

// The wait alone (the model scene finishes its bands meanwhile): after a
// copy it runs the machine to the next retrace, where the copy that
// follows is written at once; with no copy yet in the period it waits not.
TEST_F(Machine, AwaitingTheCopyIsTheWaitACopyWouldMake) {
  pc.SetVideoMode(kModeGraphics);
  WaitRetrace(pc);
  const std::vector<uint8_t> screen(kScreenBytes, 5);
  const MachineTime start = pc.Now();
  pc.AwaitScreenCopy();
  EXPECT_EQ(pc.Now(), start) << "no copy yet in this period";
  pc.CopyToScreen(screen);
  // The copy just made has used up this period, so this call runs on to the next retrace. That
  // retrace scans out the second picture, the first having come from the wait at the top.
  pc.AwaitScreenCopy();
  const MachineTime retrace = pc.Now();
  EXPECT_GT(retrace, start);
  EXPECT_EQ(display.shown().size(), 2u) << "the wait ends at the next retrace";
  pc.CopyToScreen(screen);
  EXPECT_EQ(pc.Now(), retrace) << "the copy after the wait is written at once";
}

TEST_F(Machine, ScanOutTakesTheDacAsItStoodAtTheRetrace) {
  pc.SetVideoMode(kModeGraphics);
  // Selects palette entry 5, whose three components are bytes 15 to 17 of the DAC table, since 5 *
  // 3 = 15.
  pc.Out8(port::kDacWriteIndex, 5);
  for (int v : {10, 20, 30}) pc.Out8(port::kDacData, static_cast<uint8_t>(v));
  WaitRetrace(pc);
  pc.Out8(port::kDacWriteIndex, 5);
  // Replaces the first component alone. The second picture must show 40 beside the old 20, while
  // the first, already taken, keeps its 10.
  pc.Out8(port::kDacData, 40);
  WaitRetrace(pc);
  ASSERT_EQ(display.shown().size(), 2u);
  EXPECT_EQ(display.shown()[0].dac[15], 10);
  EXPECT_EQ(display.shown()[1].dac[15], 40);
  EXPECT_EQ(display.shown()[1].dac[16], 20);
}

// The picture's pixels are copied only when the screen memory has changed
// since the last copy: every change shows, whichever way it came.
TEST(MachinePictures, EachPictureShowsTheMemoryAsItStandsAtItsRetrace) {
  // Records the first and last pixel of each picture; 63,999 is the last of 320 * 200. A change at
  // either end of the screen is thus seen separately.
  class Corners final : public DisplaySink {
   public:
    void ScanOut(const Picture& picture) override { shown.push_back({picture.pixels[0], picture.pixels[63'999]}); }
    std::vector<std::pair<uint8_t, uint8_t>> shown;
  };
  VirtualClock clock;
  Corners display;
  Pc pc(clock, {}, &display);
  pc.SetVideoMode(kModeGraphics);
  const std::vector<uint8_t> sevens(kScreenBytes, 7);
  const std::vector<uint8_t> nine{9};
  // Pairs a change to screen memory with the corners the next picture must show. The empty steps
  // check that a picture still comes, with the old pixels, when nothing has changed. The two mode
  // sets differ in the keep bit: the first leaves the nines, the second clears to 0.
  const std::vector<std::pair<std::function<void()>, std::pair<uint8_t, uint8_t>>> steps{
      {[] {}, {0, 0}},
      {[&] { pc.CopyToScreen(sevens); }, {7, 7}},
      {[] {}, {7, 7}},
      {[&] { pc.WriteScreen(63'999, nine); }, {7, 9}},
      {[&] { pc.WriteScreen(0, nine); }, {9, 9}},
      {[] {}, {9, 9}},
      {[&] { pc.SetVideoMode(kModeGraphics | kModeKeepMemoryBit); }, {9, 9}},
      {[&] { pc.SetVideoMode(kModeGraphics); }, {0, 0}},
      {[&] { pc.CopyToScreen(sevens); }, {7, 7}},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    steps[i].first();
    WaitRetrace(pc);
    // Every step takes exactly one frame. A copy never has to wait here, because the previous
    // step's wait has already moved on to a new period.
    ASSERT_EQ(display.shown.size(), i + 1);
    EXPECT_EQ(display.shown.back(), steps[i].second) << "step " << i;
  }
}

TEST_F(Machine, TextModeShowsNoPictures) {
  // No mode has been set, so the machine is still in its power-on text mode; the retrace bit can
  // be polled there too.
  WaitRetrace(pc);
  WaitRetrace(pc);
  EXPECT_TRUE(display.shown().empty());
}

TEST_F(Machine, EachRetraceInTextModeScansOutTheTextScreenOfThePeriodThatEnded) {
  pc.DosPrint("A>");
  ASSERT_TRUE(pc.IdleUntil(pc.vga().RetraceStart(5)));
  EXPECT_EQ(pc.Now(), pc.vga().RetraceStart(5));
  ASSERT_EQ(display.texts().size(), 5u);
  // Periods count from 0 and are scanned out at the retrace that ends them, so screen n carries
  // the time of retrace n + 1. A cell is a character byte and an attribute byte, which puts the
  // second character at index 2.
  for (uint64_t n = 0; n < 5; ++n) {
    const TextScreen& screen = display.texts()[n];
    EXPECT_EQ(screen.sequence, n);
    EXPECT_EQ(screen.frame, n);
    EXPECT_EQ(screen.time, pc.vga().RetraceStart(n + 1));
    EXPECT_EQ(screen.cells[0], 'A');
    EXPECT_EQ(screen.cells[2], '>');
    EXPECT_EQ(screen.cursor, (TextCursor{2, 0, 13, 14}));
  }
  // Frames in text mode run on the 28.322 MHz dot clock, 404,100 dots each:
  // 28,322 of them take 404.1 s (in the graphics mode's timing, 404.1018 s).
  EXPECT_NEAR(static_cast<double>(pc.vga().RetraceStart(28'322)) / kPitInputHz, 404.1, 2e-6);
  // Five periods are over, so a screen asked for now belongs to period 5, still in progress, and
  // bears the present time.
  const TextScreen now = pc.CurrentTextScreen();
  EXPECT_EQ(now.frame, 5u);
  EXPECT_EQ(now.sequence, 5u);
  EXPECT_EQ(now.time, pc.Now());

  pc.SetVideoMode(kModeGraphics);
  WaitRetrace(pc);
  EXPECT_EQ(display.texts().size(), 5u) << "the graphics mode scans out pictures only";
  EXPECT_EQ(display.shown().size(), 1u);
}

// The start text is on show only between power-on and the mode set to 13h,
// with no retrace in between: the mode set hands it over as it stood.
TEST_F(Machine, LeavingTextModeHandsTheScreenAsItStoodToTheDisplay) {
  pc.DosPrint("Run");
  pc.BiosWriteCharAtCursor('/', kTextBlankAttribute, 0, 1);
  const TextScreen before = pc.CurrentTextScreen();
  pc.SetVideoMode(kModeText | kModeKeepMemoryBit);
  EXPECT_TRUE(display.atModeSet().empty()) << "text mode to text mode leaves nothing";
  // The mode set kept the page but sent the cursor home, so the same text lands on the same cells
  // and the screen again equals the one saved before. The slash is written at column 3, that is
  // cell byte 6, without moving the cursor.
  pc.DosPrint("Run");
  pc.BiosWriteCharAtCursor('/', kTextBlankAttribute, 0, 1);
  pc.SetVideoMode(kModeGraphics);
  ASSERT_EQ(display.atModeSet().size(), 1u);
  const TextScreen& handed = display.atModeSet()[0];
  EXPECT_EQ(handed.cells, before.cells);
  EXPECT_EQ(handed.cursor, (TextCursor{3, 0, 13, 14}));
  EXPECT_EQ(handed.time, pc.Now());
  EXPECT_EQ(handed.cells[6], '/');
  EXPECT_TRUE(display.texts().empty()) << "no retrace fell in text mode";

  pc.SetVideoMode(kModeGraphics);
  pc.SetVideoMode(kModeText);
  pc.DosPrint("Bye");
  // The second handover. The graphics-to-graphics set above adds none, and the keep bit does not
  // prevent this one.
  pc.SetVideoMode(kModeGraphics | kModeKeepMemoryBit);
  ASSERT_EQ(display.atModeSet().size(), 2u) << "only a mode set out of text mode hands a screen over";
  EXPECT_EQ(display.atModeSet()[1].cells[0], 'B');
}

TEST_F(Machine, IdlingEndsEarlyWhenTheHostAsksTheMachineToEnd) {
  pc.RequestShutdown();
  // Idling reports the request by returning false, not by throwing, and no machine time passes.
  EXPECT_FALSE(pc.IdleUntil(1'000'000));
  EXPECT_EQ(pc.Now(), 0u);
  EXPECT_NO_THROW(pc.In8(port::kKeyboardData)) << "the shutdown point is disarmed after idling";
}

TEST_F(Machine, ScheduledKeyArrivesOnTheDataPortAtItsTime) {
  pc.SetVideoMode(kModeGraphics);
  pc.ScheduleKey(100'000, kScanEscape);
  // Polls once a frame, so the code may first be read up to a frame after its time; it must never
  // be read earlier.
  while (pc.Now() < 100'000) {
    ASSERT_NE(pc.In8(port::kKeyboardData), kScanEscape) << "at " << pc.Now();
    WaitRetrace(pc);
  }
  EXPECT_EQ(pc.In8(port::kKeyboardData), kScanEscape);
  WaitRetrace(pc);
  EXPECT_EQ(pc.In8(port::kKeyboardData), kScanEscape) << "a held key keeps its code";
}

TEST_F(Machine, KeysPostedFromAnotherThreadArriveInOrder) {
  std::thread host([&] {
    pc.PostKey(0x1E);
    pc.PostKey(0x9E);
  });
  // Both posts are complete before the first read, so the outcome does not depend on thread
  // timing.
  host.join();
  EXPECT_EQ(pc.In8(port::kKeyboardData), 0x1E) << "the press stays in the port until read";
  // The second byte starts on its way when the first is read, and needs this long to reach the
  // port.
  ASSERT_TRUE(pc.IdleUntil(pc.Now() + kKeyboardByteClocks));
  EXPECT_EQ(pc.In8(port::kKeyboardData), 0x9E);
}

TEST_F(Machine, ShutdownRequestLeavesAtTheNextOperationOnlyWhileArmed) {
  pc.RequestShutdown();
  EXPECT_NO_THROW(pc.In8(port::kKeyboardData));
  // The request made at the top is still pending after the unarmed read, so arming is enough to
  // make the next operation throw.
  pc.ArmShutdownPoint(true);
  EXPECT_THROW(pc.In8(port::kKeyboardData), ShutdownRequested);
  EXPECT_NO_THROW(pc.In8(port::kKeyboardData)) << "the throw disarms";
}

TEST(MachineDos, ProgramPrefixHoldsTheTailAndTheEnvironment) {
  VirtualClock clock;
  PcConfig config;
  config.commandTail = " nomusic";
  config.environment = {"PATH=C:\\DOS", "ULTRASND=240,1,1,11,5", "not a variable"};
  Pc pc(clock, config);
  const auto psp = pc.Memory(pc.ProgramPrefixSegment(), 256);
  // The program prefix holds the tail's length at 0x80 and its text from 0x81. The length leaves
  // out the closing carriage return, which follows at 0x81 + 8 = 0x89.
  EXPECT_EQ(psp[0x80], 8);
  EXPECT_EQ(std::string(psp.begin() + 0x81, psp.begin() + 0x81 + 8), " nomusic");
  EXPECT_EQ(psp[0x89], '\r');
  // The word at offset 0x2C of the prefix is the segment of the environment block.
  const uint16_t envSegment = MakeWord(psp[0x2C], psp[0x2D]);
  const auto env = pc.Memory(envSegment, 64);
  const std::string block(env.begin(), env.end());
  // The length is passed because the block contains zero bytes, at which a string built from the
  // bare literal would end.
  EXPECT_EQ(block.substr(0, 34), std::string("PATH=C:\\DOS\0ULTRASND=240,1,1,11,5\0\0", 34));
}

TEST(MachineDos, PrintStopsAtTheDollarAndExitEndsTheProgramWithItsCode) {
  VirtualClock clock;
  RecordingConsole console;
  Pc pc(clock, {}, nullptr, &console);
  // DosExit leaves the program from inside the lambda, and Run returns its code to the host.
  const int code = pc.Run([&] {
    pc.DosPrint("Hello$ not this");
    pc.DosExit(7);
  });
  EXPECT_EQ(code, 7);
  EXPECT_EQ(console.text(), "Hello");
}

TEST(MachineDos, AllocationFailsWhenFreeMemoryRunsOut) {
  VirtualClock clock;
  PcConfig config;
  config.freeMemoryBytes = 300'000;
  Pc pc(clock, config);
  EXPECT_FALSE(pc.DosAllocate(4096)) << "the program owns all free memory at start";
  // Sizes are in 16-byte paragraphs: the program keeps 12,500 * 16 = 200,000 bytes of its 300,000.
  // The first allocation of 4096 paragraphs then fits, and the remainder of about 34,000 bytes is
  // too small for a second.
  ASSERT_TRUE(pc.DosResizeBlock(pc.ProgramPrefixSegment(), 12'500));
  EXPECT_TRUE(pc.DosAllocate(4096));  // 100,000 bytes free: 65,536 fit
  EXPECT_FALSE(pc.DosAllocate(4096));
}

TEST(MachineDos, BadConfigurationsAreRejected) {
  VirtualClock clock;
  PcConfig big;
  big.freeMemoryBytes = Pc::kMaxFreeMemoryBytes + 1;
  EXPECT_THROW(Pc(clock, big), std::invalid_argument);
  PcConfig longTail;
  // The prefix has 127 bytes from 0x81 to 0xFF for the tail and its carriage return, so 127
  // characters are one too many.
  longTail.commandTail = std::string(127, 'x');
  EXPECT_THROW(Pc(clock, longTail), std::invalid_argument);
}

TEST(MachineBios, CharacterAtCursorReachesTheConsoleOnlyInTextMode) {
  VirtualClock clock;
  RecordingConsole console;
  Pc pc(clock, {}, nullptr, &console);
  pc.BiosWriteCharAtCursor('|', 0x07, 0, 1);
  pc.SetVideoMode(kModeGraphics);
  pc.BiosWriteCharAtCursor('/', 0x07, 0, 1);
  EXPECT_EQ(console.atCursor(), "|");
}

TEST(MachineBios, CharacterAtCursorWritesTheTextPageWithItsAttribute) {
  VirtualClock clock;
  Pc pc(clock);
  pc.DosPrint("ab");
  // The repeat count of 2 fills columns 2 and 3, bytes 4 to 7 of the page, both with the new
  // attribute.
  pc.BiosWriteCharAtCursor('\\', 0x1F, 0, 2);
  const auto page = pc.Memory(kTextWindowSegment, 8);
  EXPECT_EQ(std::vector<uint8_t>(page.begin(), page.end()),
            (std::vector<uint8_t>{'a', 0x07, 'b', 0x07, '\\', 0x1F, '\\', 0x1F}));
  EXPECT_EQ(pc.text().Cursor().column, 2) << "the cursor does not move";
  pc.SetVideoMode(kModeGraphics);
  pc.BiosWriteCharAtCursor('/', 0x07, 0, 1);
  EXPECT_EQ(pc.Memory(kTextWindowSegment, 6)[4], '\\') << "the graphics mode leaves the text page alone";
}

TEST(MachineText, TheTextPageIsTheMemoryAtB800) {
  VirtualClock clock;
  RecordingConsole console;
  Pc pc(clock, {}, nullptr, &console);
  pc.DosPrint("Hi\r\n$");
  const auto window = pc.Memory(kTextWindowSegment, kTextWindowBytes);
  EXPECT_EQ(window[0], 'H');
  EXPECT_EQ(window[1], kTextBlankAttribute);
  EXPECT_EQ(window[2], 'i');
  // The span is a live view of the page, so the write needs no further call to show in the text
  // screen. Row 1 starts at byte 2 * kTextColumns, two bytes for each cell of row 0.
  window[2 * kTextColumns] = 'Z';  // a program's own write, at row 1
  window[2 * kTextColumns + 1] = 0x4E;
  const TextScreen screen = pc.CurrentTextScreen();
  EXPECT_EQ(screen.cells[2 * kTextColumns], 'Z');
  EXPECT_EQ(screen.cells[2 * kTextColumns + 1], 0x4E);
  EXPECT_EQ(screen.cursor.row, 1);
  EXPECT_EQ(console.text(), "Hi\r\n") << "the console gets the text as before";
}

TEST(MachineText, AModeSetClearsTheNewModesMemoryUnlessBit7IsSet) {
  VirtualClock clock;
  RecordingConsole console;
  Pc pc(clock, {}, nullptr, &console);
  const auto window = pc.Memory(kTextWindowSegment, kTextWindowBytes);
  pc.DosPrint("Hello");
  pc.SetVideoMode(kModeGraphics);
  const std::vector<uint8_t> picture(kScreenBytes, 0xAB);
  pc.WriteScreen(0, picture);

  // Returns to text mode after a spell in graphics: the page has survived both mode sets, while
  // the cursor goes home all the same.
  pc.SetVideoMode(kModeText | kModeKeepMemoryBit);
  EXPECT_EQ(pc.vga().Mode(), kModeText);
  EXPECT_EQ(window[0], 'H') << "bit 7 keeps the text page";
  EXPECT_EQ(pc.text().Cursor(), (TextCursor{0, 0, 13, 14}));
  EXPECT_EQ(console.clears(), 0);

  pc.SetVideoMode(kModeGraphics | kModeKeepMemoryBit);
  EXPECT_EQ(pc.vga().Mode(), kModeGraphics);
  EXPECT_EQ(pc.ScreenMemory()[63'999], 0xAB) << "bit 7 keeps the picture";
  pc.SetVideoMode(kModeGraphics);
  EXPECT_EQ(pc.ScreenMemory()[63'999], 0);

  // Printed outside text mode; the mode set that follows, without bit 7, must leave no trace of it
  // or of the earlier text.
  pc.DosPrint("not in text mode");
  pc.SetVideoMode(kModeText);
  for (uint32_t at = 0; at < kTextWindowBytes; at += 2) {
    ASSERT_EQ(window[at], ' ') << at;
    ASSERT_EQ(window[at + 1], kTextBlankAttribute) << at;
  }
  EXPECT_EQ(pc.text().Cursor(), (TextCursor{0, 0, 13, 14}));
  EXPECT_EQ(console.clears(), 1);
}

TEST(MachineMemory, AccessPastTheAddressSpaceThrows) {
  VirtualClock clock;
  Pc pc(clock);
  // Segment 0xF000 starts at 983,040, and 65,536 bytes more end exactly at 1 MB; one further byte
  // lies outside.
  EXPECT_NO_THROW(pc.Memory(0xF000, 65'536));
  EXPECT_THROW(pc.Memory(0xF000, 65'537), std::out_of_range);
}

TEST(MachinePorts, UnclaimedPortsFloatHighAndDevicesClaimTheirRange) {
  // Remembers the last byte written to any of its ports, so after a 16-bit write it shows which
  // half came second.
  struct Echo final : PortDevice {
    uint8_t last = 0;
    uint8_t In8(uint16_t) override { return last; }
    void Out8(uint16_t, uint8_t value) override { last = value; }
  } card;
  VirtualClock clock;
  Pc pc(clock);
  EXPECT_EQ(pc.In8(0x223), 0xFF);
  // Both ends of the range belong to the device. It is declared before the machine, which refers
  // to it, and so outlives it.
  pc.AttachDevice(0x220, 0x32F, card);
  pc.Out8(0x323, 0x42);
  EXPECT_EQ(pc.In8(0x323), 0x42);
  pc.Out16(0x324, 0x1234);
  EXPECT_EQ(card.last, 0x12) << "a 16-bit write is low byte, then high byte";
}

}  // namespace
}  // namespace ironbars::platform
