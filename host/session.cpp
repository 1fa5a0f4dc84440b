// What the front ends share: the machine's configuration from the options,
// and how a failed output and an internal error are reported.
#include "host/session.h"

#include <cmath>
#include <exception>
#include <iostream>

extern char** environ;

namespace ironbars::host {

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
