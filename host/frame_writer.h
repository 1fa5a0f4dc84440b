#pragma once
// Writes every scanned-out picture as DIR/frame-NNNNNN.png, each file whole
// (through a temporary beside it) or not at all. A write that fails stops
// the run through the machine's shutdown path; the error is kept for the
// host to report.

#include <regex>
#include <string>

#include "host/output_file.h"
#include "platform/pc.h"

namespace ironbars::host {

class FrameWriter final : public platform::DisplaySink {
 public:
  // Writes into `dir`, which the run has opened (and locked). The frames an
  // earlier run left there go with this run's first frame: a run that
  // writes none (a clip past the run's end, a run cut short before it)
  // leaves them as they were.
  void Start(OutputDirectory& dir, TemporaryFiles& ours);
  void SetMachine(platform::Pc* pc) { pc_ = pc; }
  void ScanOut(const platform::Picture& picture) override;

  [[nodiscard]] const std::string& error() const { return error_; }
  uint64_t written() const { return written_; }
  static std::string FrameName(uint64_t index);
  // The names FrameName gives: only such files are ever replaced or removed.
  static const std::regex& FramePattern();
  static bool IsFrameName(const std::string& name) { return std::regex_match(name, FramePattern()); }

 private:
  OutputDirectory* dir_ = nullptr;
  TemporaryFiles* ours_ = nullptr;
  platform::Pc* pc_ = nullptr;
  std::vector<uint8_t> encoded_;
  std::string error_;
  uint64_t written_ = 0;
};

}  // namespace ironbars::host
