#pragma once
// Ctrl+C, SIGTERM and SIGHUP: the signals are blocked in every thread and a
// watcher thread takes them from a signalfd, so that a request reaches the
// machine as an ordinary call, not from a signal handler. A signal that the
// process inherited as ignored (a background job's Ctrl+C, nohup's SIGHUP)
// stays ignored.

#include <signal.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <thread>

namespace ironbars::host {

class TemporaryFiles;

class SignalWatcher {
 public:
  // Must be constructed before any other thread starts, so that all of them
  // inherit the blocked signals. `onSignal` runs on the watcher's thread for
  // every signal of `signals` that arrives.
  SignalWatcher(std::initializer_list<int> signals, std::function<void(int)> onSignal);
  ~SignalWatcher();
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

  // The first signal that arrived, or 0.
  int received() const { return received_.load(); }

 private:
  sigset_t watched_;
  std::function<void(int)> onSignal_;
  int signals_ = -1;  // the signalfd of watched_
  int wake_ = -1;     // an eventfd: written once, it ends the watch
  std::atomic<int> received_{0};
  std::thread thread_;
};

// What a run does on SIGINT, SIGTERM and SIGHUP. Until the run says how to
// ask for its end, a signal removes what is ours and ends the process at once
// with 128 + the signal: nothing has been done that could be finished (the
// outputs are being opened, perhaps waiting for a FIFO's reader), or the
// work cannot stop part-way (a module). From then on the first signal asks,
// and a second one ends the process at once all the same, for a run that is
// stuck (a pipe nobody reads).
class ShutdownSignals {
 public:
  // Before any other thread starts.
  explicit ShutdownSignals(TemporaryFiles& ours);
  // From now on the first signal calls `ask` on the watcher's thread; called
  // at once when a signal has come already.
  void AskWith(std::function<void()> ask);
  // The first signal, or 0.
  int received() const { return watcher_.received(); }

 private:
  void OnSignal(int signal);

  TemporaryFiles& ours_;
  std::mutex mutex_;
  std::function<void()> ask_;
  int count_ = 0;
  SignalWatcher watcher_;  // last: its thread starts once the rest is built
};

}  // namespace ironbars::host
