#pragma once
// --video FILE: the whole run encoded with FFmpeg's libraries: the pictures
// scaled to 4:3 (nearest-neighbour to whole multiples, then linear to the
// size asked for), the card's sound muxed in step, H.264 and AAC in MP4 (or
// the container the file's extension names). The file is finished on every
// ending, an interrupted run included, so it always plays.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "platform/pc.h"

namespace ironbars::host {

struct VideoSettings {
  int width = 1600;
  int height = 1200;
  // One frame per frame period of `display`, as the display made them (VGA's
  // 70.086 Hz unless the machine says otherwise); else 60 a second.
  bool native = true;
  platform::DisplayTiming display;  // the display timing of the machine recorded
};

class VideoWriter final : public platform::DisplaySink, public platform::AudioSink {
 public:
  VideoWriter();
  ~VideoWriter() override;
  // Checks that the encoders exist and opens the file; an error message or "".
  [[nodiscard]] std::string Open(const std::filesystem::path& path, const VideoSettings& settings);
  void ScanOut(const platform::Picture& picture) override;
  void WriteFrames(std::span<const int16_t> interleaved) override;
  // Flushes the encoders and writes the container's index.
  [[nodiscard]] std::string Finish();

  void SetMachine(platform::Pc* pc) { pc_ = pc; }
  uint64_t frames() const;
  [[nodiscard]] const std::string& error() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
  platform::Pc* pc_ = nullptr;
};

}  // namespace ironbars::host
