#include "platform/clock.h"

namespace ironbars::platform {

namespace {
constexpr uint64_t kNanosPerSecond = 1'000'000'000;
}

WallClock::WallClock() : origin_(Steady::now()) {}

MachineTime WallClock::HostTime() {
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now() - origin_);
  const auto nanos = static_cast<uint64_t>(elapsed.count() < 0 ? 0 : elapsed.count());
  return MulDivFloor(nanos, kPitInputHz, kNanosPerSecond);
}

bool WallClock::WaitUntil(MachineTime t, const std::atomic<bool>* interrupt) {
  // The first host nanosecond at which the machine has reached clock t.
  const auto deadline =
      origin_ + std::chrono::nanoseconds(static_cast<int64_t>(MulDivCeil(t, kNanosPerSecond, kPitInputHz)));
  std::unique_lock lock(mutex_);
  const bool interrupted = wake_.wait_until(lock, deadline, [&] { return interrupt != nullptr && interrupt->load(); });
  return !interrupted;
}

void WallClock::Wake() {
  // Taking the lock orders the flag store before the waiter's predicate check.
  { std::lock_guard lock(mutex_); }
  wake_.notify_all();
}

}  // namespace ironbars::platform
