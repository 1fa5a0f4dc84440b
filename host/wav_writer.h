#pragma once
// --wav FILE: the card's output as 16-bit stereo PCM at 44,100 Hz. The file
// is written under a temporary name and renamed into place by Finish, with
// its sizes filled in, so it is complete or absent.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/pc.h"

namespace ironbars::host {

class WavWriter final : public platform::AudioSink {
 public:
  ~WavWriter() override;
  // Returns an error message, or "".
  [[nodiscard]] std::string Open(const std::filesystem::path& path);
  void WriteFrames(std::span<const int16_t> interleaved) override;
  // Completes the header and renames the file into place.
  [[nodiscard]] std::string Finish();

  void SetMachine(platform::Pc* pc) { pc_ = pc; }
  uint64_t frames() const { return frames_; }
  [[nodiscard]] const std::string& error() const { return error_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path partial_;
  std::vector<char> buffer_;  // the file's, until it is closed
  std::FILE* file_ = nullptr;
  platform::Pc* pc_ = nullptr;
  uint64_t frames_ = 0;
  std::string error_;
};

}  // namespace ironbars::host
