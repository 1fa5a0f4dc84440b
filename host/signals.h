#pragma once
// Ctrl+C and SIGTERM for runs without a window: the signals are blocked in
// every thread and a watcher thread takes them with sigtimedwait, so the
// request reaches the machine as an ordinary call, not from a signal handler.

#include <atomic>
#include <functional>
#include <thread>

namespace ironbars::host {

class SignalWatcher {
 public:
  // Must be constructed before any other thread starts, so that all of them
  // inherit the blocked signals.
  explicit SignalWatcher(std::function<void()> onSignal);
  ~SignalWatcher();
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

  // The signal that arrived, or 0.
  int received() const { return received_.load(); }

 private:
  std::function<void()> onSignal_;
  std::atomic<bool> stop_{false};
  std::atomic<int> received_{0};
  std::thread thread_;
};

}  // namespace ironbars::host
