/*
 * Streams 16-bit stereo samples into a ByteSink behind a 44-byte WAV header. Open comes first and
 * writes the header, WriteFrames gathers samples in a buffer that Flush empties into the sink, and
 * Finish writes the remainder and, where the sink can seek, the header again with the real length.
 * The first error is kept in error_ and stops later writes. WriteWavFile runs the whole sequence
 * for samples already in memory.
 */
#include "host/wav_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>

#include "host/output_file.h"
#include "platform/pc.h"

namespace ironbars::host {

namespace {

constexpr uint32_t kChannels = 2;
constexpr uint32_t kBytesPerFrame = kChannels * 2;
constexpr size_t kHeaderBytes = 44;
// Leaves room for the header, so 36 + dataBytes still fits the 32-bit field.
constexpr uint64_t kMaxDataBytes = 0xFFFF'FFFFull - kHeaderBytes;
// A stream's length when it is not known: the field's largest value, as
// FFmpeg writes it for a pipe.
constexpr uint32_t kUnknownLength = 0xFFFF'FFFFu;
// The samples gather in a buffer this large before they go to the sink: a
// few large writes rather than one a page (the song's first pass alone is
// 18 MB).
constexpr size_t kBufferBytes = 256 * 1024;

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
  // The RIFF length leaves out the 8 bytes up to and including itself: 1000 frames give 4000 data
  // bytes, so 4036 goes here and 4000 at offset 40.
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
  // Later failures don't replace the first message, which names the cause.
  if (error_.empty()) error_ = why;
  if (pc_ != nullptr) pc_->RequestShutdown();
}

bool WavWriter::Open(ByteSink& sink, std::optional<uint64_t> frames) {
  sink_ = &sink;
  buffer_.reserve(kBufferBytes);
  uint32_t dataBytes = 0;  // filled in by Finish
  // Without seeking, Finish cannot correct the header, so the length must be settled now from the
  // promised frame count.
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
  // Checked before anything is buffered, so a block that would pass the limit is refused whole and
  // frames_ counts none of it.
  if ((frames_ + interleaved.size() / kChannels) * kBytesPerFrame > kMaxDataBytes) {
    return Fail("the WAV file would pass 4 GiB");
  }
  if constexpr (std::endian::native == std::endian::little) {
    // The file's byte order is the host's: the samples go in as they are.
    std::span<const uint8_t> raw(reinterpret_cast<const uint8_t*>(interleaved.data()), interleaved.size_bytes());
    while (!raw.empty()) {
      // Flushes only when more input is waiting, so a full buffer may stay until the next call or
      // Finish.
      if (buffer_.size() == kBufferBytes && !Flush()) return;
      const size_t n = std::min(raw.size(), kBufferBytes - buffer_.size());
      buffer_.insert(buffer_.end(), raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(n));
      raw = raw.subspan(n);
    }
  } else {
    for (int16_t sample : interleaved) {
      if (buffer_.size() + 2 > kBufferBytes && !Flush()) return;
      const auto u = static_cast<uint16_t>(sample);
      buffer_.push_back(static_cast<uint8_t>(u & 0xFF));  // little-endian whatever the host
      buffer_.push_back(static_cast<uint8_t>(u >> 8));
    }
  }
  frames_ += interleaved.size() / kChannels;
}

bool WavWriter::Flush() {
  if (buffer_.empty()) return true;
  const bool written = sink_->Write(buffer_);
  // Emptied even after a failed write; clear keeps the capacity for the next samples.
  buffer_.clear();
  if (!written) Fail(sink_->error());
  return written;
}

std::string WavWriter::Finish() {
  // Flush records its own failure in error_ before returning false, so every early return here
  // reports the right state.
  if (sink_ == nullptr || !error_.empty() || !Flush() || !sink_->Seekable()) return error_;
  const auto header = WavHeader(static_cast<uint32_t>(frames_ * kBytesPerFrame));
  // The end position must equal the header plus all counted frames, so a sink of another size is
  // an error even if each write succeeded.
  if (sink_->Seek(0, SEEK_SET) != 0 || !sink_->Write(header) ||
      sink_->Seek(0, SEEK_END) != static_cast<int64_t>(kHeaderBytes + frames_ * kBytesPerFrame)) {
    error_ = sink_->error().empty() ? "cannot complete the WAV header" : sink_->error();
  }
  return error_;
}

std::string DescribeAudioFrames(uint64_t frames) {
  // Adding half the rate rounds to the nearest hundredth in integer arithmetic.
  const uint64_t hundredths = (frames * 100 + platform::kCardSampleRate / 2) / platform::kCardSampleRate;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%llu.%02llu", static_cast<unsigned long long>(hundredths / 100),
                static_cast<unsigned long long>(hundredths % 100));
  return std::to_string(frames) + " audio frames (" + seconds + " s)";
}

std::string WriteWavFile(const std::filesystem::path& path, std::span<const int16_t> interleaved) {
  TemporaryFiles ours;
  std::string error;
  auto sink = OpenOutput(path.string(), ours, error);
  if (!sink) return error;
  WavWriter wav;
  if (!wav.Open(*sink)) return sink->Commit();
  wav.WriteFrames(interleaved);
  // Finish must precede Commit because samples may still be in the buffer; if it fails, Commit is
  // not called.
  if (std::string failed = wav.Finish(); !failed.empty()) return failed;
  return sink->Commit();
}

}  // namespace ironbars::host
