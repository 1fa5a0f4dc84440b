#pragma once
// The live machine's clock driver, with a player's controls: it can pause
// (machine time stops: the pictures, the music and the timer), and it can
// catch up, running the machine on virtual time as fast as it computes until
// a jump's target is reached, then going on with the wall clock from there.
//
// Live, it is the wall clock: machine time follows the host's monotonic clock
// from where it last started or resumed, and waiting sleeps until then.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/clock.h"

namespace ironbars::host {

class PlayerClock final : public platform::ClockDriver {
 public:
  enum class Start { kLive, kCatchingUp };
  // Live: machine time 0 is the moment of construction.
  explicit PlayerClock(Start start = Start::kLive, bool paused = false);

  platform::MachineTime HostTime() override;
  bool WaitUntil(platform::MachineTime t, const std::atomic<bool>* interrupt) override;
  void Wake() override;

  // Any thread. While paused no machine time passes: a wait beyond the
  // moment of pausing lasts until the resume (or an interrupt).
  void SetPaused(bool paused);
  bool Paused() const;

  // Any thread: run on virtual time from now on, until GoLive.
  void CatchUp();
  // The machine's thread, at machine time `at` (its present): from here on
  // machine time follows the wall clock again (still stopped when paused).
  void GoLive(platform::MachineTime at);
  bool CatchingUp() const { return catchingUp_.load(); }

 private:
  using Steady = std::chrono::steady_clock;
  // Live and not paused: machine time at host instant `when`.
  platform::MachineTime LiveTime(Steady::time_point when) const;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<bool> catchingUp_;
  bool paused_;
  // Machine time `base_` was at host instant `baseWall_`; while paused,
  // machine time stands at `base_`.
  platform::MachineTime base_ = 0;
  Steady::time_point baseWall_;
};

}  // namespace ironbars::host
