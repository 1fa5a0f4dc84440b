#pragma once
// --video FILE: the run encoded with FFmpeg's libraries, written through a
// ByteSink (FFmpeg never opens a file or a URL of its own). Each distinct
// picture goes through its palette once at its own size (320x200, or 720x400
// for a text screen through the attribute colours), every colour to the
// Y'CbCr code that decodes back closest to it (host/video_colour.h), and is
// then scaled sharp plane by plane (host/video_scaler.h); a picture that did
// not change is not converted again and its frame is repeated as it stands.
// The card's sound is muxed in step. The codecs are the container's
// (host/video_formats.h). The file is finished on every ending, an
// interrupted run included, so it always plays.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "host/byte_read_back.h"
#include "host/byte_sink.h"
#include "host/video_formats.h"
#include "host/video_size.h"
#include "platform/pc.h"

namespace ironbars::host {

struct VideoSettings {
  int width = 1600;
  int height = 1200;
  // One frame per frame period of `display`, as the display made them (VGA's
  // 70.086 Hz unless the machine says otherwise); else 60 a second.
  bool native = true;
  platform::DisplayTiming display;  // the display timing of the machine recorded
  VideoChroma chroma = VideoChroma::k420;
  VideoQuality quality = VideoQuality::kHigh;
  std::string name;  // the file's name, for messages
};

class VideoWriter final : public platform::DisplaySink, public platform::AudioSink {
 public:
  VideoWriter();
  ~VideoWriter() override;
  // Opens the encoders and writes the container's header into `sink`. MP4
  // and MOV are written with their index in front (faststart) when the sink
  // can seek and `readBack` reads it back, and as fragments (an empty index
  // first, then one fragment per key frame) when it cannot seek. An error
  // message, or "".
  [[nodiscard]] std::string Open(ByteSink& sink, VideoContainer container, const VideoSettings& settings,
                                 ByteReadBack* readBack);
  void ScanOut(const platform::Picture& picture) override;
  // Text screens are drawn at 720x400 and scaled into the frame the same
  // way; the one handed over at the mode set to 13h (the start text) is the
  // first frame.
  void ScanOutText(const platform::TextScreen& screen) override;
  void ScanOutTextAtModeSet(const platform::TextScreen& screen) override;
  void WriteFrames(std::span<const int16_t> interleaved) override;
  // Flushes the encoders and writes the container's index. After a failure
  // it flushes nothing (a failed encoder must not be driven again) and only
  // says what failed: the sink's bytes are then not a file to keep.
  [[nodiscard]] std::string Finish();

  void SetMachine(platform::Pc* pc) { pc_ = pc; }
  uint64_t frames() const;    // frames in the stream
  uint64_t pictures() const;  // distinct pictures converted
  [[nodiscard]] const std::string& error() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
  platform::Pc* pc_ = nullptr;
};

}  // namespace ironbars::host
