#pragma once
// --wav FILE and --song-wav FILE: 16-bit stereo PCM at 44,100 Hz, written
// through a sink of the output layer. A sink that can seek gets its sizes
// filled in by Finish, so the header matches the file; a stream (a pipe, a
// device) gets them at the start: the length when it is known in advance,
// else the largest a WAV can tell, which readers take as "to the end".

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/byte_sink.h"
#include "platform/pc.h"

namespace ironbars::host {

class WavWriter final : public platform::AudioSink {
 public:
  // Writes the header; false when the sink fails (its error() says why).
  // `frames`: the length, when known before the first sample.
  [[nodiscard]] bool Open(ByteSink& sink, std::optional<uint64_t> frames = std::nullopt);
  void WriteFrames(std::span<const int16_t> interleaved) override;
  // Completes the header where the sink can go back; "" or why not. The
  // sink's owner then commits it.
  [[nodiscard]] std::string Finish();

  // A failure stops this machine through its shutdown path.
  void SetMachine(platform::Pc* pc) { pc_ = pc; }
  uint64_t frames() const { return frames_; }
  [[nodiscard]] const std::string& error() const { return error_; }

 private:
  void Fail(const std::string& why);
  // Hands the buffered samples to the sink; false (and the error kept) on failure.
  bool Flush();

  ByteSink* sink_ = nullptr;
  std::vector<uint8_t> buffer_;  // samples not yet handed to the sink
  platform::Pc* pc_ = nullptr;
  uint64_t frames_ = 0;
  std::string error_;
};

// The header of a 16-bit stereo 44,100 Hz WAV holding `dataBytes` of samples.
std::array<uint8_t, 44> WavHeader(uint32_t dataBytes);

// A WAV's length as the summaries tell it: "N audio frames (S.SS s)", the
// seconds rounded to the nearest hundredth.
std::string DescribeAudioFrames(uint64_t frames);

// Writes `interleaved` as a whole WAV file at `path`; "" or why not.
[[nodiscard]] std::string WriteWavFile(const std::filesystem::path& path, std::span<const int16_t> interleaved);

}  // namespace ironbars::host
