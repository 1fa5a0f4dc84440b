/*
 * Checks the timer that drives the program: its calibration against the display, its tick rate,
 * the choice of handler by phase, the countdown and the removal. Everything runs on a virtual
 * clock, so tick times are compared exactly. The Ticking fixture installs the clock with handlers
 * that record which phase ran and when, and its tests let time pass by waiting for retraces.
 */
#include "runtime/frame_clock.h"

#include <gtest/gtest.h>

#include "platform/ports.h"
#include "runtime/palette.h"

namespace ironbars::runtime {
namespace {

using platform::DisplayTiming;
using platform::MachineTime;

// Both times are in timer input clocks. The expected reloads equal 2 * (frame - frame / 256) in
// whole numbers: 2 * (17,024 - 66) = 33,916 and 2 * (19,886 - 77) = 39,618.
struct CalibrationCase {
  const char* name;
  DisplayTiming display;
  uint16_t frameClocks;
  uint16_t tickReload;
};

class Calibration : public ::testing::TestWithParam<CalibrationCase> {};

TEST_P(Calibration, MeasuresTheFrameAndProgramsJustUnderTwoFrames) {
  const CalibrationCase c = GetParam();
  platform::VirtualClock clock;
  platform::PcConfig config;
  config.display = c.display;
  platform::Pc pc(clock, config);
  FrameClock frameClock(pc);
  // The mode is set before the install because the install measures the display's frame.
  pc.SetVideoMode(platform::kModeGraphics);
  frameClock.InstallFrameClock();
  EXPECT_EQ(frameClock.state.FrameTimerClocks, c.frameClocks) << c.name;
  EXPECT_EQ(frameClock.state.TickReload, c.tickReload) << c.name;
  EXPECT_TRUE(pc.InterruptsEnabled());
}

INSTANTIATE_TEST_SUITE_P(Displays, Calibration,
                         ::testing::Values(
                             // VGA's 70.086 Hz: 35.18 ticks per second.
                             CalibrationCase{"vga", DisplayTiming{}, 17'024, 33'916},
                             // A 60 Hz display of exactly 19,886 clocks per frame: 30.12 ticks per second.
                             CalibrationCase{"sixty_hertz", DisplayTiming{platform::kPitInputHz, 19'886, 1}, 19'886,
                                             39'618}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

class Ticking : public ::testing::Test {
 protected:
  void SetUp() override {
    pc.SetVideoMode(platform::kModeGraphics);
    // The last phase gets no recorder, so a tick in that phase leaves calls empty.
    for (size_t i = 0; i < kPhaseCount - 1; ++i) {
      frameClock.PhaseHandlerTable[i] = [this, i] { calls.push_back({i, pc.Now()}); };
    }
    frameClock.InstallFrameClock();
    // Taken right after the install, so that tick i is due exactly i + 1 periods later.
    installedAt = pc.Now();
  }
  void RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) WaitForRetrace(pc);
  }

  platform::VirtualClock clock;
  platform::Pc pc{clock};
  FrameClock frameClock{pc};
  std::vector<std::pair<size_t, MachineTime>> calls;
  MachineTime installedAt = 0;
};

TEST_F(Ticking, EveryTickCountsDownAndRunsPhaseZeroAtTheTickRate) {
  RunFrames(20);
  ASSERT_EQ(calls.size(), (pc.Now() - installedAt) / 33'916);
  // Guards against passing with no ticks: 19 whole frames of about 17,025 clocks already hold nine
  // periods.
  ASSERT_GE(calls.size(), 9u);
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].first, 0u);
    EXPECT_EQ(calls[i].second, installedAt + 33'916 * (i + 1));
  }
  EXPECT_EQ(frameClock.state.FrameCountdown, kInitialFrameCountdown - static_cast<int32_t>(calls.size()));
}

TEST_F(Ticking, TheTimelinePhaseSelectsTheHandler) {
  for (uint16_t phase = 0; phase < kPhaseCount; ++phase) {
    calls.clear();
    frameClock.state.TimelinePhase = phase;
    RunFrames(3);  // at least one tick
    if (phase == 4) {
      EXPECT_TRUE(calls.empty()) << "phase 4 does nothing";
    } else {
      ASSERT_FALSE(calls.empty());
      for (const auto& call : calls) EXPECT_EQ(call.first, phase);
    }
  }
}

TEST_F(Ticking, TheCountdownRunsOutAfter2130TicksAndKeepsFalling) {
  while (frameClock.state.FrameCountdown > 0) WaitForRetrace(pc);
  // Exactly zero, since a frame is shorter than a tick and one wait can't count down twice.
  EXPECT_EQ(frameClock.state.FrameCountdown, 0);
  const double seconds = static_cast<double>(pc.Now() - installedAt) / platform::kPitInputHz;
  EXPECT_NEAR(seconds, 2130.0 * 33'916 / platform::kPitInputHz, 0.03);  // about 60.5 s
  RunFrames(10);
  EXPECT_LT(frameClock.state.FrameCountdown, 0);
}

TEST_F(Ticking, RemovingTheClockRestoresTheVectorAndTheStandardRate) {
  const platform::FarPointer saved = frameClock.state.SavedTimerVector;
  EXPECT_EQ(saved, platform::Pc::kBiosTimerHandler);
  // Interrupts are off during the removal, so no tick can arrive between its steps.
  pc.DisableInterrupts();
  frameClock.RemoveFrameClock();
  pc.EnableInterrupts();
  EXPECT_EQ(pc.ReadVector(0x08), saved);
  const size_t before = calls.size();
  const MachineTime removedAt = pc.Now();
  RunFrames(5);
  EXPECT_EQ(calls.size(), before);
  // Latches counter 0, so that the two reads below return the low and high byte of one moment's
  // count.
  pc.Out8(platform::port::kPitControl, 0x00);
  // Read in its own statement, because C++ does not fix the order in which two reads inside one
  // call's arguments would happen.
  const uint8_t low = pc.In8(platform::port::kPitCounter0);
  const uint16_t count = MakeWord(low, pc.In8(platform::port::kPitCounter0));
  // At the standard rate the counter starts from 65,536 and falls by two per input clock: 100
  // clocks after the removal it holds 65,336. Five frames take it past zero more than once, so
  // only the low word is compared.
  EXPECT_EQ(count, LowWord(static_cast<uint32_t>(65'536 - 2 * (pc.Now() - removedAt))));
}

}  // namespace
}  // namespace ironbars::runtime
