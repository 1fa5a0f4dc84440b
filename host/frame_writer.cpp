/*
 * Encodes each shown picture as a PNG and writes it under a running number, until the first error,
 * which stops all later writes and asks the machine to shut down.
 */
#include "host/frame_writer.h"

#include <cstdio>

#include "host/png.h"

namespace ironbars::host {

std::string FrameWriter::FrameName(uint64_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(index));
  return name;
}

// Six digits or more, because %06llu only pads: index 1000000 gives frame-1000000.png.
const std::regex& FrameWriter::FramePattern() {
  static const std::regex kPattern(R"(frame-[0-9]{6,}\.png)");
  return kPattern;
}

void FrameWriter::Start(OutputDirectory& dir, TemporaryFiles& ours) {
  dir_ = &dir;
  ours_ = &ours;
}

void FrameWriter::ScanOut(const platform::Picture& picture) {
  if (!error_.empty() || dir_ == nullptr) return;
  if (written_ == 0) error_ = dir_->RemoveMatching(FramePattern());
  if (error_.empty() && EncodeIndexedPng(platform::kScreenWidth, platform::kScreenHeight, picture.pixels, picture.dac,
                                         encoded_, error_)) {
    error_ = dir_->WriteFile(FrameName(written_), encoded_, *ours_);
  }
  if (!error_.empty()) {
    if (pc_ != nullptr) pc_->RequestShutdown();
    return;
  }
  // Counts only successful writes, so the numbering has no gaps.
  ++written_;
}

}  // namespace ironbars::host
