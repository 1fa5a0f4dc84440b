#include "host/signals.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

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
  // Blocked, an ignored signal would be kept for the watcher: left out, it
  // stays ignored.
  for (int signal : signals) {
    if (!InheritedAsIgnored(signal)) sigaddset(&watched_, signal);
  }
  pthread_sigmask(SIG_BLOCK, &watched_, nullptr);
  // The watcher sleeps on the blocked signals and on its own wake-up: the
  // end of the watch is told at once, not at the next turn of a poll.
  signals_ = signalfd(-1, &watched_, SFD_CLOEXEC);
  wake_ = eventfd(0, EFD_CLOEXEC);
  if (signals_ < 0 || wake_ < 0) {
    const int code = errno;
    if (signals_ >= 0) close(signals_);
    if (wake_ >= 0) close(wake_);
    pthread_sigmask(SIG_UNBLOCK, &watched_, nullptr);
    throw std::system_error(code, std::generic_category(), "cannot watch for signals");
  }
  thread_ = std::thread([this] {
    pollfd waits[2] = {{signals_, POLLIN, 0}, {wake_, POLLIN, 0}};
    while (true) {
      if (poll(waits, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (waits[1].revents != 0) return;
      signalfd_siginfo info{};
      if (read(signals_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
      const auto signal = static_cast<int>(info.ssi_signo);
      int none = 0;
      received_.compare_exchange_strong(none, signal);
      onSignal_(signal);
    }
  });
}

SignalWatcher::~SignalWatcher() {
  const uint64_t one = 1;
  (void)!write(wake_, &one, sizeof one);
  thread_.join();
  close(signals_);
  close(wake_);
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
