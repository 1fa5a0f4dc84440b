#include "host/frame_writer.h"

#include <cstdio>
#include <regex>

#include "host/output_file.h"
#include "host/png.h"

namespace ironbars::host {

std::string FrameWriter::FrameName(uint64_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(index));
  return name;
}

std::string FrameWriter::Open(const std::filesystem::path& dir) {
  if (std::string error = CreateOutputDirectory(dir, "frame directory"); !error.empty()) return error;
  std::error_code ec;
  // Only files named as this writer names them are replaced.
  static const std::regex kFramePattern(R"(frame-[0-9]{6,}\.png(\.part)?)");
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.is_regular_file() && std::regex_match(entry.path().filename().string(), kFramePattern)) {
      std::filesystem::remove(entry.path(), ec);
      if (ec) return "cannot remove the old frame " + entry.path().string() + ": " + ec.message();
    }
  }
  if (ec) return "cannot read the frame directory " + dir.string() + ": " + ec.message();
  dir_ = dir;
  return "";
}

void FrameWriter::ScanOut(const platform::Picture& picture) {
  if (!error_.empty()) return;
  error_ = WriteIndexedPng(dir_ / FrameName(written_), platform::kScreenWidth, platform::kScreenHeight, picture.pixels,
                           picture.dac);
  if (!error_.empty()) {
    if (pc_ != nullptr) pc_->RequestShutdown();
    return;
  }
  ++written_;
}

}  // namespace ironbars::host
