#pragma once
// The two front ends. Each builds a machine and a freshly loaded intro from
// the options, runs the presentation, and returns the process exit status.

#include <functional>
#include <ostream>
#include <string>

#include "host/options.h"
#include "platform/pc.h"

namespace ironbars::host {

// Process exit statuses beside the intro's own (0 normal end, 1 out of memory).
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoDisplay = 3;
inline constexpr int kExitOutputFailed = 4;
inline constexpr int kExitInternal = 5;

// Before anything else: descriptors 0, 1 and 2 closed by whoever started us
// are opened on /dev/null, so that no file we open takes their place (and
// the DOS screen's text never lands in a WAV). False when even that fails.
[[nodiscard]] bool EnsureStandardDescriptors();

// Says on stderr why an output (a file, a directory, the encoder) failed and
// gives the exit status for it.
[[nodiscard]] int OutputFailed(const std::string& error);

platform::PcConfig MachineConfig(const Options& options);
// Puts the card on the machine unless --no-card says it has none.
void AttachCard(const Options& options, platform::Pc& pc, platform::SoundCard& card);
// Schedules the --esc-at press, if one was asked for.
void ScheduleEscape(const Options& options, platform::Pc& pc);

// Runs what the command line asked for (a front end, an export) and gives its
// exit status. An exception that escapes it is an internal error, whatever
// its type: one line on `err` and kExitInternal. Usage errors never get this
// far: the parser reports them.
[[nodiscard]] int RunReportingInternalErrors(const std::function<int()>& run, std::ostream& err);

class MediaModule;
// The offline run; `media` is the window and video module, loaded when the
// run writes a video (host/media.h), else null.
[[nodiscard]] int RunOffline(const Options& options, const MediaModule* media);
// The live window, in the window and video module.
[[nodiscard]] int RunLive(const Options& options);

}  // namespace ironbars::host
