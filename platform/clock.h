#pragma once
// The two clock drivers of the machine. The machine keeps its own time; a
// driver only says how far the host has got and lets the machine wait.
//
// - VirtualClock: offline and tests. Time jumps to the next event at once, so
//   a run goes as fast as the host computes.
// - WallClock: live. Machine time follows the host's monotonic clock; waiting
//   sleeps on a condition variable, never spins, and can be woken early.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/machine_time.h"

namespace ironbars::platform {

class ClockDriver {
 public:
  virtual ~ClockDriver() = default;
  // How far the host has advanced on its own. The virtual clock never
  // advances on its own and answers 0.
  virtual MachineTime HostTime() = 0;
  // Returns once the host has reached `t`, or earlier when `interrupt` is
  // non-null and becomes true (then the result is false).
  [[nodiscard]] virtual bool WaitUntil(MachineTime t, const std::atomic<bool>* interrupt) = 0;
  // Wakes a WaitUntil in progress so that it rechecks its interrupt flag.
  // Safe to call from any thread.
  virtual void Wake() = 0;
};

class VirtualClock final : public ClockDriver {
 public:
  MachineTime HostTime() override { return 0; }
  [[nodiscard]] bool WaitUntil(MachineTime, const std::atomic<bool>* interrupt) override {
    return interrupt == nullptr || !interrupt->load();
  }
  void Wake() override {}
};

class WallClock final : public ClockDriver {
 public:
  // Machine time 0 is the moment of construction.
  WallClock();
  MachineTime HostTime() override;
  [[nodiscard]] bool WaitUntil(MachineTime t, const std::atomic<bool>* interrupt) override;
  void Wake() override;

 private:
  using Steady = std::chrono::steady_clock;
  Steady::time_point origin_;
  std::mutex mutex_;
  std::condition_variable wake_;
};

}  // namespace ironbars::platform
