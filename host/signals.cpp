#include "host/signals.h"

#include <signal.h>

#include <cerrno>
#include <ctime>

namespace ironbars::host {

namespace {
sigset_t ShutdownSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}
}  // namespace

SignalWatcher::SignalWatcher(std::function<void()> onSignal) : onSignal_(std::move(onSignal)) {
  const sigset_t set = ShutdownSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  thread_ = std::thread([this] {
    const sigset_t signals = ShutdownSignals();
    const timespec poll{0, 50'000'000};  // 50 ms: how soon the watcher notices it should stop
    while (!stop_.load()) {
      const int signal = sigtimedwait(&signals, nullptr, &poll);
      if (signal > 0 && received_.load() == 0) {
        received_.store(signal);
        onSignal_();
      }
    }
  });
}

SignalWatcher::~SignalWatcher() {
  stop_.store(true);
  thread_.join();
  // Signals that arrive from now on take their default action again.
  const sigset_t set = ShutdownSignals();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace ironbars::host
