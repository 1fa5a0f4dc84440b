/*
 * Tests the clock in its two modes, live and catching up, each also with a pause. Live, WaitUntil
 * blocks on real time, and a second thread has to resume or wake a paused wait; catching up, it
 * returns at once. GoLive and CatchUp switch between the modes.
 */
#include "host/player_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace ironbars::host {
namespace {

constexpr platform::MachineTime kMillisecond = platform::kPitInputHz / 1000;

TEST(PlayerClock, LiveItFollowsTheHostAndWaitsUntilTheTime) {
  PlayerClock clock;
  const platform::MachineTime start = clock.HostTime();
  EXPECT_TRUE(clock.WaitUntil(start + 20 * kMillisecond, nullptr));
  // Only a lower bound is checked, since the scheduler may wake the thread late.
  EXPECT_GE(clock.HostTime(), start + 20 * kMillisecond);
}

TEST(PlayerClock, PausedNoTimePassesAndAWaitLastsUntilTheResume) {
  PlayerClock clock;
  clock.SetPaused(true);
  const platform::MachineTime stopped = clock.HostTime();
  EXPECT_TRUE(clock.WaitUntil(stopped, nullptr)) << "what has been reached needs no waiting";
  std::atomic<bool> resumed{false};
  std::thread host([&] {
    // The pause lasts a while; a wait that came back before the resume
    // would find `resumed` still false.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(clock.HostTime(), stopped);
    // Stored before the resume, so the waiter released by SetPaused finds it true.
    resumed.store(true);
    clock.SetPaused(false);
  });
  EXPECT_TRUE(clock.WaitUntil(stopped + kMillisecond, nullptr));
  EXPECT_TRUE(resumed.load());
  host.join();
  EXPECT_GE(clock.HostTime(), stopped + kMillisecond);
  EXPECT_LT(clock.HostTime(), stopped + 1000 * kMillisecond) << "the paused time does not count";
}

TEST(PlayerClock, AnInterruptEndsAPausedWait) {
  PlayerClock clock(PlayerClock::Start::kLive, true);
  std::atomic<bool> interrupt{false};
  std::thread host([&] {
    // The flag is set before Wake, so the woken waiter sees it. This may even happen before the
    // wait begins, so WaitUntil must also look at the flag before it sleeps.
    interrupt.store(true);
    clock.Wake();
  });
  EXPECT_FALSE(clock.WaitUntil(clock.HostTime() + 1000 * kMillisecond, &interrupt));
  host.join();
}

TEST(PlayerClock, CatchingUpItRunsOnVirtualTimeThenGoesLiveFromTheMachinesPresent) {
  PlayerClock clock(PlayerClock::Start::kCatchingUp);
  EXPECT_TRUE(clock.CatchingUp());
  EXPECT_EQ(clock.HostTime(), 0u) << "the host never pulls the machine on";
  // The target is an hour ahead, so any real waiting would be plain to see.
  EXPECT_TRUE(clock.WaitUntil(3600 * platform::kPitInputHz, nullptr)) << "no wait at all";
  const platform::MachineTime at = 40 * platform::kPitInputHz;
  clock.GoLive(at);
  EXPECT_FALSE(clock.CatchingUp());
  // The live clock counts on from the 40 seconds handed to GoLive, not from zero.
  EXPECT_GE(clock.HostTime(), at);
  EXPECT_LT(clock.HostTime(), at + 1000 * kMillisecond);
  clock.CatchUp();
  EXPECT_EQ(clock.HostTime(), 0u);
}

TEST(PlayerClock, AJumpWhilePausedStaysPausedAtItsTarget) {
  PlayerClock clock(PlayerClock::Start::kCatchingUp, true);
  EXPECT_TRUE(clock.WaitUntil(1000 * kMillisecond, nullptr)) << "catching up ignores the pause";
  clock.GoLive(1000 * kMillisecond);
  // Exact equality can hold because the pause is in force from the moment the clock goes live.
  EXPECT_EQ(clock.HostTime(), 1000 * kMillisecond);
  EXPECT_TRUE(clock.Paused());
}

}  // namespace
}  // namespace ironbars::host
