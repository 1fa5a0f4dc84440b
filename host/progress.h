#pragma once
// Progress of long work (an offline run, --song-wav) on standard error, when
// that is a terminal: one line that updates itself a few times a second with
// the share done, the machine time reached, the speed as a multiple of real
// time and the time left.
//
//   ironbars: 42% 33.0 s of 78.5 s, 25.3x real time, 2 s left

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/machine_time.h"
#include "platform/pc.h"

namespace ironbars::host {

// The whole presentation on the default machine ends with its last picture
// at this machine time (78.5 s; the golden run's last picture).
inline constexpr platform::MachineTime kPresentationEnd = 93'668'622;

class Progress {
 public:
  // Shows nothing unless `show`. `expectedSeconds`: how much machine time
  // the work takes, as far as it is known beforehand.
  Progress(std::FILE* out, bool show, double expectedSeconds);
  ~Progress() { Clear(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // The machine time reached; drawn at most every kInterval.
  void Update(double machineSeconds);
  // Takes the line away (before other text, at the end); the next Update
  // draws it again.
  void Clear();

  // The line for a state of the work, without the terminal's controls.
  static std::string Line(double machineSeconds, double expectedSeconds, double wallSeconds);

 private:
  static constexpr std::chrono::milliseconds kInterval{250};
  std::FILE* out_;
  bool show_;
  double expected_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDrawn_;
  bool drawn_ = false;
};

// Whether to show it: standard error is a terminal, --quiet was not given,
// and no output writes into that terminal.
bool ShouldShowProgress(bool quiet, bool anOutputWritesIntoStderr);

// An offline run's length in machine seconds, as far as the options tell.
double ExpectedRunSeconds(std::optional<double> escAtSeconds);

// Hands each picture's machine time to a progress line.
class ProgressTap final : public platform::DisplaySink {
 public:
  explicit ProgressTap(Progress& progress) : progress_(progress) {}
  void ScanOut(const platform::Picture& picture) override {
    progress_.Update(static_cast<double>(picture.time) / platform::kPitInputHz);
  }

 private:
  Progress& progress_;
};

// A text console that takes the progress line away before each text, so
// that the two never share a line of the terminal.
class ConsoleBesideProgress final : public platform::TextConsole {
 public:
  ConsoleBesideProgress(platform::TextConsole& inner, Progress& progress) : inner_(inner), progress_(progress) {}
  void Write(std::string_view text) override {
    progress_.Clear();
    inner_.Write(text);
  }
  void PutCharAtCursor(char c, uint16_t count) override {
    progress_.Clear();
    inner_.PutCharAtCursor(c, count);
  }
  void Clear() override {
    progress_.Clear();
    inner_.Clear();
  }

 private:
  platform::TextConsole& inner_;
  Progress& progress_;
};

}  // namespace ironbars::host
