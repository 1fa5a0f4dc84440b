#include "platform/paced_clock.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/pc.h"
#include "platform/ports.h"

namespace ironbars::platform {
namespace {

struct Shown {
  uint64_t sequence;
  MachineTime time;
  uint8_t firstPixel;
  friend bool operator==(const Shown&, const Shown&) = default;
};

class Pictures final : public DisplaySink {
 public:
  void ScanOut(const Picture& picture) override {
    shown.push_back({picture.sequence, picture.time, picture.pixels[0]});
  }
  std::vector<Shown> shown;
};

// A main line that waits for retraces and copies a new screen after each,
// as the retrace-paced scenes do.
void RetracePacedProgram(Pc& pc) {
  pc.SetVideoMode(kModeGraphics);
  std::vector<uint8_t> screen(kScreenBytes);
  for (uint8_t frame = 0; frame < 40; ++frame) {
    while (!(pc.In8(port::kInputStatus1) & kVerticalRetraceBit)) {
    }
    while (pc.In8(port::kInputStatus1) & kVerticalRetraceBit) {
    }
    screen[0] = frame;
    pc.CopyToScreen(screen);
  }
}

std::vector<Shown> PicturesShown(ClockDriver& clock) {
  Pictures pictures;
  Pc pc(clock, {}, &pictures);
  RetracePacedProgram(pc);
  return pictures.shown;
}

TEST(PacedClock, TheMachineShowsTheVirtualClocksPicturesWhateverTheHostsSteps) {
  VirtualClock virtualClock;
  const std::vector<Shown> expected = PicturesShown(virtualClock);
  ASSERT_GE(expected.size(), 40u);
  // Steps shorter than a frame, of about a frame, and of many frames (a
  // slow animation frame in the page): the machine catches up, never skips.
  for (const MachineTime step : {MachineTime{1'000}, MachineTime{17'024}, MachineTime{300'000}}) {
    PacedClock* self = nullptr;
    int yields = 0;
    PacedClock clock([&] {
      ++yields;
      self->RaiseLimit(self->Limit() + step);
    });
    self = &clock;
    EXPECT_EQ(PicturesShown(clock), expected) << "step " << step;
    EXPECT_GT(yields, 0) << "step " << step;
  }
}

TEST(PacedClock, TheMachineNeverRunsPastTheLimit) {
  PacedClock* self = nullptr;
  Pc* machine = nullptr;
  MachineTime highest = 0;
  PacedClock clock([&] {
    // At a yield the machine has stopped at or before the limit.
    highest = std::max(highest, machine->Now());
    EXPECT_LE(machine->Now(), self->Limit());
    self->RaiseLimit(self->Limit() + 5'000);
  });
  self = &clock;
  Pc pc(clock);
  machine = &pc;
  RetracePacedProgram(pc);
  EXPECT_GT(highest, 38 * 17'024u);  // it did run on, to about the 40th retrace
}

TEST(PacedClock, ALimitNeverGoesBack) {
  PacedClock clock([] {});
  clock.RaiseLimit(100);
  clock.RaiseLimit(50);
  EXPECT_EQ(clock.Limit(), 100u);
}

TEST(PacedClock, AShutdownRequestEndsAWaitAtTheLimit) {
  Pc* machine = nullptr;
  int yields = 0;
  PacedClock clock([&] {
    if (++yields == 3) machine->RequestShutdown();
  });
  Pc pc(clock);
  machine = &pc;
  pc.SetVideoMode(kModeGraphics);
  pc.ArmShutdownPoint(true);
  EXPECT_THROW(pc.In8(port::kInputStatus1), ShutdownRequested);
  EXPECT_EQ(yields, 3);
}

}  // namespace
}  // namespace ironbars::platform
