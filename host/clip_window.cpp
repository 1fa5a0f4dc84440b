/*
 * Turns the window's two bounds into machine time and into sample numbers once, then tests
 * pictures and text screens against the first pair and sound against the second. Only pictures and
 * text screens can end the run; sound past the end is just dropped.
 */
#include "host/clip_window.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ironbars::host {

namespace {

constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

// Rounds to the nearest unit: 0.0126 s at 1000 per second gives 13. A missing bound becomes 0 or
// kNever, so the comparisons need no special case.
uint64_t Count(std::optional<double> seconds, uint64_t perSecond, uint64_t otherwise) {
  return seconds ? static_cast<uint64_t>(std::llround(*seconds * static_cast<double>(perSecond))) : otherwise;
}

}  // namespace

ClipWindow::ClipWindow(std::optional<double> fromSeconds, std::optional<double> toSeconds,
                       const platform::DisplayTiming& display, platform::DisplaySink* pictures,
                       platform::AudioSink* sound)
    : from_(Count(fromSeconds, platform::kPitInputHz, 0)),
      to_(Count(toSeconds, platform::kPitInputHz, kNever)),
      period_(platform::ClocksFromSeconds(display.dotsPerFrame, display.dotClockHz)),
      fromSample_(Count(fromSeconds, platform::kCardSampleRate, 0)),
      toSample_(Count(toSeconds, platform::kCardSampleRate, kNever)),
      pictures_(pictures),
      sound_(sound) {}

bool ClipWindow::EndsPastTheWindow(platform::MachineTime time) {
  // A picture or text screen was shown during the period that ended at its
  // time; one shown from the window's end on ends the run (or the hold at the
  // DOS prompt) through the shutdown path.
  const platform::MachineTime start = time > period_ ? time - period_ : 0;
  // With a period of 100 and `to` at 1000, a picture timed 1099 began at 999 and still passes, its
  // time cut to 1000; one timed 1100 ends the run.
  if (start < to_) return false;
  if (pc_ != nullptr) pc_->RequestShutdown();
  return true;
}

void ClipWindow::ScanOut(const platform::Picture& picture) {
  if (EndsPastTheWindow(picture.time)) return;
  // Anything passed on is later than `from`, so the subtraction below cannot wrap. The end test
  // comes first so that the run also stops when no pictures are recorded.
  if (picture.time <= from_ || pictures_ == nullptr) return;
  shifted_ = picture;
  shifted_.time = std::min(picture.time, to_) - from_;
  shifted_.sequence = passed_++;
  pictures_->ScanOut(shifted_);
}

void ClipWindow::ScanOutText(const platform::TextScreen& screen) {
  if (EndsPastTheWindow(screen.time)) return;
  if (screen.time <= from_ || pictures_ == nullptr) return;
  shiftedText_ = screen;
  shiftedText_.time = std::min(screen.time, to_) - from_;
  pictures_->ScanOutText(shiftedText_);
}

void ClipWindow::ScanOutTextAtModeSet(const platform::TextScreen& screen) {
  if (from_ == 0 && pictures_ != nullptr) pictures_->ScanOutTextAtModeSet(screen);
}

void ClipWindow::WriteFrames(std::span<const int16_t> interleaved) {
  // Stereo frames [samples_, samples_ + n) against the window's.
  const uint64_t n = interleaved.size() / 2;
  const uint64_t first = std::max(samples_, fromSample_);
  const uint64_t end = std::min(samples_ + n, toSample_);
  if (sound_ != nullptr && first < end) {
    // Two values per frame: with 1000 frames heard, 500 arriving and a window of 1200 to 1400,
    // this passes 400 values starting at value 400.
    sound_->WriteFrames(interleaved.subspan(2 * (first - samples_), 2 * (end - first)));
  }
  samples_ += n;
}

}  // namespace ironbars::host
