/*
 * Maps the host's steady clock to machine time through an anchor, the pair base_ and baseWall_,
 * which pausing, resuming and GoLive move. The mutex guards that pair and paused_; catchingUp_ is
 * atomic so that catching up can skip the lock, yet later changes to it are made under the lock.
 * Changes of state end by notifying wake_, and WaitUntil then judges everything afresh.
 */
#include "host/player_clock.h"

namespace ironbars::host {

namespace {
constexpr uint64_t kNanosPerSecond = 1'000'000'000;
}

PlayerClock::PlayerClock(Start start, bool paused)
    : catchingUp_(start == Start::kCatchingUp), paused_(paused), baseWall_(Steady::now()) {}

platform::MachineTime PlayerClock::LiveTime(Steady::time_point when) const {
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(when - baseWall_).count();
  // A negative span cast to unsigned would become an enormous time, so it counts as zero.
  const auto nanos = static_cast<uint64_t>(elapsed < 0 ? 0 : elapsed);
  return base_ + MulDivFloor(nanos, platform::kPitInputHz, kNanosPerSecond);
}

platform::MachineTime PlayerClock::HostTime() {
  // Catching up, the host never pulls the machine on: it runs as fast as it
  // computes, like the virtual clock.
  if (catchingUp_.load()) return 0;
  std::lock_guard lock(mutex_);
  // CatchUp may have come in between the first check and the lock.
  if (catchingUp_.load()) return 0;
  return paused_ ? base_ : LiveTime(Steady::now());
}

bool PlayerClock::WaitUntil(platform::MachineTime t, const std::atomic<bool>* interrupt) {
  const auto interrupted = [interrupt] { return interrupt != nullptr && interrupt->load(); };
  if (catchingUp_.load()) return !interrupted();
  std::unique_lock lock(mutex_);
  // Each wake, a spurious one too, starts over, because the anchor behind the last deadline may
  // have moved.
  while (true) {
    if (interrupted()) return false;
    if (catchingUp_.load()) return true;
    if (paused_) {
      if (t <= base_) return true;
      wake_.wait(lock);
      continue;
    }
    if (t <= base_) return true;
    // The first host nanosecond at which machine time reaches t.
    const auto deadline =
        baseWall_ +
        std::chrono::nanoseconds(static_cast<int64_t>(MulDivCeil(t - base_, kNanosPerSecond, platform::kPitInputHz)));
    if (Steady::now() >= deadline) return true;
    wake_.wait_until(lock, deadline);
  }
}

void PlayerClock::Wake() {
  // Taking the lock orders the caller's flag store before the waiter's check.
  { std::lock_guard lock(mutex_); }
  wake_.notify_all();
}

void PlayerClock::SetPaused(bool paused) {
  {
    std::lock_guard lock(mutex_);
    // Resuming twice would otherwise move baseWall_ but not base_, and the time run since the
    // first resume would be lost.
    if (paused == paused_) return;
    const auto now = Steady::now();
    // While catching up the anchor is not read as live time, and GoLive sets it anew; only the
    // paused flag has to be remembered.
    if (!catchingUp_.load()) {
      if (paused) {
        // Must come before baseWall_ moves, since LiveTime measures from the old one.
        base_ = LiveTime(now);
      }
      baseWall_ = now;
    }
    paused_ = paused;
  }
  wake_.notify_all();
}

bool PlayerClock::Paused() const {
  std::lock_guard lock(mutex_);
  return paused_;
}

void PlayerClock::CatchUp() {
  {
    std::lock_guard lock(mutex_);
    // Stored under the lock, so that a waiter cannot check the flag, miss the change and then
    // sleep through the notification.
    catchingUp_.store(true);
  }
  wake_.notify_all();
}

void PlayerClock::GoLive(platform::MachineTime at) {
  {
    std::lock_guard lock(mutex_);
    base_ = at;
    baseWall_ = Steady::now();
    // A thread that sees the flag cleared still has to take the lock, so it reads the new anchor.
    catchingUp_.store(false);
  }
  wake_.notify_all();
}

}  // namespace ironbars::host
