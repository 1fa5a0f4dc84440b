#pragma once
// Writes every scanned-out picture as DIR/frame-NNNNNN.png. A write that
// fails stops the run through the machine's shutdown path; the error is kept
// for the host to report.

#include <filesystem>
#include <string>

#include "platform/pc.h"

namespace ironbars::host {

class FrameWriter final : public platform::DisplaySink {
 public:
  // Creates the directory and removes frames an earlier run left there.
  // Returns an error message, or "".
  [[nodiscard]] std::string Open(const std::filesystem::path& dir);
  void SetMachine(platform::Pc* pc) { pc_ = pc; }
  void ScanOut(const platform::Picture& picture) override;

  [[nodiscard]] const std::string& error() const { return error_; }
  uint64_t written() const { return written_; }
  static std::string FrameName(uint64_t index);

 private:
  std::filesystem::path dir_;
  platform::Pc* pc_ = nullptr;
  std::string error_;
  uint64_t written_ = 0;
};

}  // namespace ironbars::host
