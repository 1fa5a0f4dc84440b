#include "host/signals.h"

#include <cerrno>
#include <ctime>

#include "host/output_file.h"

namespace ironbars::host {

namespace {
bool InheritedAsIgnored(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}
}  // namespace

SignalWatcher::SignalWatcher(std::initializer_list<int> signals, std::function<void(int)> onSignal)
    : onSignal_(std::move(onSignal)) {
  sigemptyset(&watched_);
  // Blocked, an ignored signal would be kept for sigtimedwait: left out, it
  // stays ignored.
  for (int signal : signals) {
    if (!InheritedAsIgnored(signal)) sigaddset(&watched_, signal);
  }
  pthread_sigmask(SIG_BLOCK, &watched_, nullptr);
  thread_ = std::thread([this] {
    const timespec poll{0, 50'000'000};  // 50 ms: how soon the watcher notices it should stop
    while (!stop_.load()) {
      const int signal = sigtimedwait(&watched_, nullptr, &poll);
      if (signal <= 0) continue;
      int none = 0;
      received_.compare_exchange_strong(none, signal);
      onSignal_(signal);
    }
  });
}

SignalWatcher::~SignalWatcher() {
  stop_.store(true);
  thread_.join();
  // Signals that arrive from now on take their default action again.
  pthread_sigmask(SIG_UNBLOCK, &watched_, nullptr);
}

ShutdownSignals::ShutdownSignals(TemporaryFiles& ours)
    : ours_(ours), watcher_({SIGINT, SIGTERM, SIGHUP}, [this](int signal) { OnSignal(signal); }) {}

void ShutdownSignals::AskWith(std::function<void()> ask) {
  std::lock_guard lock(mutex_);
  ask_ = std::move(ask);
  if (count_ > 0) ask_();
}

void ShutdownSignals::OnSignal(int signal) {
  std::lock_guard lock(mutex_);
  if (++count_ == 1 && ask_) return ask_();
  ours_.RemoveAllAndExit(128 + signal);
}

}  // namespace ironbars::host
