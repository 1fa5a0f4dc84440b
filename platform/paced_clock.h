#pragma once
// The browser's clock driver: a virtual clock on a leash. Time still jumps to
// the next event at once (so the run is the virtual clock's, picture for
// picture), but only up to a limit the host raises, in the browser to the
// audio clock on each animation frame. A wait past the limit hands control
// back to the host (the yield, which returns once the host has raised the
// limit or asked the machine to end) instead of sleeping: a page has one
// thread and must not block it.

#include <algorithm>
#include <atomic>
#include <functional>
#include <utility>

#include "platform/clock.h"

namespace ironbars::platform {

class PacedClock final : public ClockDriver {
 public:
  explicit PacedClock(std::function<void()> yieldToHost) : yield_(std::move(yieldToHost)) {}

  // The machine may run up to `limit`; a lower limit than the last is kept
  // at the last, as machine time never goes backwards.
  void RaiseLimit(MachineTime limit) { limit_ = std::max(limit_, limit); }
  MachineTime Limit() const { return limit_; }

  // Never ahead of the machine: the machine only catches up by running its
  // own events, so a slow frame is made good picture by picture, not skipped.
  MachineTime HostTime() override { return 0; }
  [[nodiscard]] bool WaitUntil(MachineTime t, const std::atomic<bool>* interrupt) override {
    const auto interrupted = [interrupt] { return interrupt != nullptr && interrupt->load(); };
    while (limit_ < t && !interrupted()) yield_();
    return !interrupted();
  }
  void Wake() override {}

 private:
  std::function<void()> yield_;
  MachineTime limit_ = 0;
};

}  // namespace ironbars::platform
