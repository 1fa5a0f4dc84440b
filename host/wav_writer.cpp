#include "host/wav_writer.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "host/output_file.h"
#include "platform/pc.h"

namespace ironbars::host {

namespace {

constexpr uint32_t kChannels = 2;
constexpr uint32_t kBytesPerFrame = kChannels * 2;
constexpr size_t kHeaderBytes = 44;
constexpr uint64_t kMaxDataBytes = 0xFFFF'FFFFull - kHeaderBytes;
// A stream's length when it is not known: the field's largest value, as
// FFmpeg writes it for a pipe.
constexpr uint32_t kUnknownLength = 0xFFFF'FFFFu;

void Put32(std::array<uint8_t, kHeaderBytes>& h, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(std::array<uint8_t, kHeaderBytes>& h, size_t at, uint16_t v) {
  h[at] = static_cast<uint8_t>(v & 0xFF);
  h[at + 1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

std::array<uint8_t, 44> WavHeader(uint32_t dataBytes) {
  std::array<uint8_t, kHeaderBytes> h{};
  std::memcpy(h.data(), "RIFF", 4);
  Put32(h, 4, dataBytes == kUnknownLength ? kUnknownLength : 36 + dataBytes);
  std::memcpy(h.data() + 8, "WAVEfmt ", 8);
  Put32(h, 16, 16);
  Put16(h, 20, 1);  // PCM
  Put16(h, 22, kChannels);
  Put32(h, 24, platform::kCardSampleRate);
  Put32(h, 28, platform::kCardSampleRate * kBytesPerFrame);
  Put16(h, 32, kBytesPerFrame);
  Put16(h, 34, 16);
  std::memcpy(h.data() + 36, "data", 4);
  Put32(h, 40, dataBytes);
  return h;
}

void WavWriter::Fail(const std::string& why) {
  if (error_.empty()) error_ = why;
  if (pc_ != nullptr) pc_->RequestShutdown();
}

bool WavWriter::Open(ByteSink& sink, std::optional<uint64_t> frames) {
  sink_ = &sink;
  uint32_t dataBytes = 0;  // filled in by Finish
  if (!sink.Seekable()) {
    dataBytes = frames && *frames * kBytesPerFrame <= kMaxDataBytes ? static_cast<uint32_t>(*frames * kBytesPerFrame)
                                                                    : kUnknownLength;
  }
  const auto header = WavHeader(dataBytes);
  if (!sink.Write(header)) {
    error_ = sink.error();
    return false;
  }
  return true;
}

void WavWriter::WriteFrames(std::span<const int16_t> interleaved) {
  if (sink_ == nullptr || !error_.empty()) return;
  if ((frames_ + interleaved.size() / kChannels) * kBytesPerFrame > kMaxDataBytes) {
    return Fail("the WAV file would pass 4 GiB");
  }
  std::array<uint8_t, 4096> bytes{};
  size_t n = 0;
  for (int16_t sample : interleaved) {
    const auto u = static_cast<uint16_t>(sample);
    bytes[n++] = static_cast<uint8_t>(u & 0xFF);  // little-endian whatever the host
    bytes[n++] = static_cast<uint8_t>(u >> 8);
    if (n == bytes.size()) {
      if (!sink_->Write(bytes)) return Fail(sink_->error());
      n = 0;
    }
  }
  if (n != 0 && !sink_->Write(std::span(bytes).first(n))) return Fail(sink_->error());
  frames_ += interleaved.size() / kChannels;
}

std::string WavWriter::Finish() {
  if (sink_ == nullptr || !error_.empty() || !sink_->Seekable()) return error_;
  const auto header = WavHeader(static_cast<uint32_t>(frames_ * kBytesPerFrame));
  if (sink_->Seek(0, SEEK_SET) != 0 || !sink_->Write(header) ||
      sink_->Seek(0, SEEK_END) != static_cast<int64_t>(kHeaderBytes + frames_ * kBytesPerFrame)) {
    error_ = sink_->error().empty() ? "cannot complete the WAV header" : sink_->error();
  }
  return error_;
}

std::string WriteWavFile(const std::filesystem::path& path, std::span<const int16_t> interleaved) {
  TemporaryFiles ours;
  std::string error;
  auto sink = OpenOutput(path.string(), ours, error);
  if (!sink) return error;
  WavWriter wav;
  if (!wav.Open(*sink)) return sink->Commit();
  wav.WriteFrames(interleaved);
  if (std::string failed = wav.Finish(); !failed.empty()) return failed;
  return sink->Commit();
}

}  // namespace ironbars::host
