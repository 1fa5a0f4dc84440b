// What the front ends share: the machine's configuration from the options,
// and how a failed output and an internal error are reported.
#include "host/session.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <exception>
#include <iostream>

extern char** environ;

namespace ironbars::host {

bool EnsureStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one: those below are open by now.
    // Read-only even for 1 and 2: the number stays taken, and a write to
    // it still fails (EBADF) as it would have on the closed descriptor, so
    // `--wav -` with standard output closed is an error, not a success
    // into nothing.
    const int opened = open("/dev/null", O_RDONLY);
    if (opened < 0) return false;
    if (opened != fd) {
      const bool moved = dup2(opened, fd) == fd;
      close(opened);
      if (!moved) return false;
    }
  }
  return true;
}

int OutputFailed(const std::string& error) {
  std::cerr << "ironbars: " << error << "\n";
  return kExitOutputFailed;
}

int RunReportingInternalErrors(const std::function<int()>& run, std::ostream& err) {
  try {
    return run();
  } catch (const std::exception& e) {
    err << "ironbars: internal error: " << e.what() << "\n";
  } catch (...) {
    err << "ironbars: internal error: an exception that is not a std::exception\n";
  }
  return kExitInternal;
}

platform::PcConfig MachineConfig(const Options& options) {
  platform::PcConfig config;
  config.freeMemoryBytes = options.freeMemoryBytes;
  config.commandTail = options.CommandTail();
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) config.environment.emplace_back(*entry);
  return config;
}

void AttachCard(const Options& options, platform::Pc& pc, platform::SoundCard& card) {
  if (!options.noCard) pc.AttachSoundCard(card, options.cardPort);
}

void ScheduleEscape(const Options& options, platform::Pc& pc) {
  if (!options.escAtSeconds) return;
  const auto at = static_cast<platform::MachineTime>(std::floor(*options.escAtSeconds * platform::kPitInputHz));
  pc.ScheduleKey(at, platform::kScanEscape);  // pressed and held: no release follows
}

}  // namespace ironbars::host
