#include "platform/clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "platform/pc.h"
#include "platform/ports.h"

namespace ironbars::platform {
namespace {

TEST(WallClock, WaitingReachesTheTargetTime) {
  WallClock clock;
  const MachineTime target = clock.HostTime() + kPitInputHz / 100;  // 10 ms on
  EXPECT_TRUE(clock.WaitUntil(target, nullptr));
  EXPECT_GE(clock.HostTime(), target);
}

TEST(WallClock, AShutdownRequestWakesAWaitingMachine) {
  WallClock clock;
  Pc pc(clock);
  pc.SetVideoMode(kModeGraphics);
  pc.ArmShutdownPoint(true);
  std::thread host([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pc.RequestShutdown();
  });
  // Without the request this would wait for an hour of retraces.
  EXPECT_THROW(
      {
        for (int i = 0; i < 70 * 3600; ++i) pc.In8(port::kInputStatus1);
      },
      ShutdownRequested);
  host.join();
  EXPECT_LT(pc.Now(), 60 * kPitInputHz);
}

// A host clock whose waits all end `late` after their deadline, as a real
// sleep does by the scheduler's latency, and which stands still otherwise.
class LateWakingClock final : public ClockDriver {
 public:
  explicit LateWakingClock(MachineTime late) : late_(late) {}
  MachineTime HostTime() override { return host_; }
  [[nodiscard]] bool WaitUntil(MachineTime t, const std::atomic<bool>*) override {
    host_ = std::max(host_, t + late_);
    return true;
  }
  void Wake() override {}

 private:
  MachineTime late_;
  MachineTime host_ = 0;
};

TEST(WallClock, RetraceWaitsSeeEveryRetraceDespiteLateWakeUps) {
  // A sleep ends a little after its deadline; the two-line retrace is
  // shorter than that, and a wait must still return once per frame. Only a
  // host that stalls for longer than the allowance may make a poll loop
  // skip a frame, as a slow PC would.
  for (const MachineTime late : {MachineTime{0}, MachineTime{1}, kHostLagAllowance / 2, kHostLagAllowance}) {
    SCOPED_TRACE(late);
    LateWakingClock clock(late);
    Pc pc(clock);
    pc.SetVideoMode(kModeGraphics);
    uint64_t period = pc.vga().PeriodAt(pc.Now());
    for (int i = 0; i < 20; ++i) {
      while (pc.In8(port::kInputStatus1) & kVerticalRetraceBit) {
      }
      while (!(pc.In8(port::kInputStatus1) & kVerticalRetraceBit)) {
      }
      const uint64_t now = pc.vga().PeriodAt(pc.Now());
      ASSERT_EQ(now, period + 1);
      period = now;
    }
  }
}

TEST(WallClock, MachineTimeFollowsTheHostWithoutWaiting) {
  WallClock clock;
  Pc pc(clock);
  std::this_thread::sleep_for(std::chrono::milliseconds(15));
  pc.In8(port::kKeyboardData);
  EXPECT_GE(pc.Now(), kPitInputHz * 15 / 1000);
}

}  // namespace
}  // namespace ironbars::platform
