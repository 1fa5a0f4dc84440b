/*
 * Keeps one status line on a terminal up to date. Update limits how often it is drawn and writes
 * the text that Line formats; Clear erases it. They share drawn_, so Clear writes nothing when no
 * line stands. Two free functions decide whether to show progress and estimate the run's length.
 */
#include "host/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace ironbars::host {

// lastDrawn_ begins at the start, so work that ends within the first kInterval draws no line.
Progress::Progress(std::FILE* out, bool show, double expectedSeconds)
    : out_(out),
      show_(show),
      expected_(expectedSeconds),
      start_(std::chrono::steady_clock::now()),
      lastDrawn_(start_) {}

std::string Progress::Line(double machineSeconds, double expectedSeconds, double wallSeconds) {
  // Past the expected end (an Esc after the scenes that take it) the whole
  // presentation is what is left to go.
  const double expected = std::max(expectedSeconds, machineSeconds);
  // With nothing expected and nothing done the share is 1, which avoids dividing zero by zero.
  const double share = expected > 0 ? std::min(machineSeconds / expected, 1.0) : 1.0;
  const double speed = wallSeconds > 0 ? machineSeconds / wallSeconds : 0;
  char line[160];
  if (speed > 0) {
    // At 33.0 s of 78.5 s after 1.3 s the speed is about 25.4, so 45.5 / 25.4 is 1.8, shown as 2
    // s. The share is rounded down instead, so 100% does not appear early.
    const double left = (expected - machineSeconds) / speed;
    std::snprintf(line, sizeof line, "ironbars: %3d%% %.1f s of %.1f s, %.1fx real time, %.0f s left",
                  static_cast<int>(std::floor(share * 100)), machineSeconds, expected, speed, std::ceil(left));
  } else {
    std::snprintf(line, sizeof line, "ironbars: %3d%% %.1f s of %.1f s", static_cast<int>(std::floor(share * 100)),
                  machineSeconds, expected);
  }
  return line;
}

void Progress::Update(double machineSeconds) {
  if (!show_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastDrawn_ < kInterval) return;
  lastDrawn_ = now;
  const double wall = std::chrono::duration<double>(now - start_).count();
  // Back to the line's start, the line, and the rest of the old one erased.
  std::fprintf(out_, "\r%s\x1b[K", Line(machineSeconds, expected_, wall).c_str());
  // The line has no newline, so a buffered stream could hold it back.
  std::fflush(out_);
  drawn_ = true;
}

void Progress::Clear() {
  if (!drawn_) return;
  std::fputs("\r\x1b[K", out_);
  std::fflush(out_);
  drawn_ = false;
}

bool ShouldShowProgress(bool quiet, bool anOutputWritesIntoStderr) {
  return !quiet && !anOutputWritesIntoStderr && isatty(STDERR_FILENO) == 1;
}

double ExpectedRunSeconds(std::optional<double> escAtSeconds) {
  // Converted to double before dividing, which keeps the fraction of a second.
  const double whole = static_cast<double>(kPresentationEnd) / platform::kPitInputHz;
  // An Esc at 20 s gives 20; one at 100 s cannot lengthen the run.
  return escAtSeconds ? std::min(*escAtSeconds, whole) : whole;
}

}  // namespace ironbars::host
