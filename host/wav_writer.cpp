#include "host/wav_writer.h"

#include <array>
#include <bit>
#include <cstring>

#include "host/output_file.h"
#include "platform/pc.h"

namespace ironbars::host {

namespace {

constexpr uint32_t kChannels = 2;
constexpr uint32_t kBytesPerFrame = kChannels * 2;
constexpr size_t kHeaderBytes = 44;
constexpr uint64_t kMaxDataBytes = 0xFFFF'FFFFull - kHeaderBytes;
constexpr size_t kBufferBytes = 256 * 1024;

void Put32(std::array<uint8_t, kHeaderBytes>& h, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(std::array<uint8_t, kHeaderBytes>& h, size_t at, uint16_t v) {
  h[at] = static_cast<uint8_t>(v & 0xFF);
  h[at + 1] = static_cast<uint8_t>(v >> 8);
}

std::array<uint8_t, kHeaderBytes> Header(uint32_t dataBytes) {
  std::array<uint8_t, kHeaderBytes> h{};
  std::memcpy(h.data(), "RIFF", 4);
  Put32(h, 4, 36 + dataBytes);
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

}  // namespace

WavWriter::~WavWriter() {
  if (file_ != nullptr) {
    std::fclose(file_);
    DiscardPartial(path_);
  }
}

std::string WavWriter::Open(const std::filesystem::path& path) {
  path_ = path;
  partial_ = PartialPath(path);
  file_ = std::fopen(partial_.c_str(), "wb");
  if (file_ == nullptr) return "cannot write " + partial_.string() + ": " + std::strerror(errno);
  // A few large writes rather than one a page: the first pass of the song
  // alone is 18 MB.
  buffer_.resize(kBufferBytes);
  std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
  const auto header = Header(0);
  if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) {
    return "cannot write " + partial_.string() + ": " + std::strerror(errno);
  }
  return "";
}

void WavWriter::WriteFrames(std::span<const int16_t> interleaved) {
  if (file_ == nullptr || !error_.empty()) return;
  if ((frames_ + interleaved.size() / kChannels) * kBytesPerFrame > kMaxDataBytes) {
    error_ = "the WAV file would pass 4 GiB";
  } else if constexpr (std::endian::native == std::endian::little) {
    // The file's byte order is the host's: the samples go out as they are.
    if (std::fwrite(interleaved.data(), sizeof(int16_t), interleaved.size(), file_) != interleaved.size()) {
      error_ = "cannot write " + partial_.string();
    }
    frames_ += interleaved.size() / kChannels;
  } else {
    std::array<uint8_t, 4096> bytes{};
    size_t n = 0;
    for (int16_t sample : interleaved) {
      const auto u = static_cast<uint16_t>(sample);
      bytes[n++] = static_cast<uint8_t>(u & 0xFF);  // little-endian whatever the host
      bytes[n++] = static_cast<uint8_t>(u >> 8);
      if (n == bytes.size()) {
        if (std::fwrite(bytes.data(), 1, n, file_) != n) error_ = "cannot write " + partial_.string();
        n = 0;
      }
    }
    if (n != 0 && std::fwrite(bytes.data(), 1, n, file_) != n) error_ = "cannot write " + partial_.string();
    frames_ += interleaved.size() / kChannels;
  }
  if (!error_.empty() && pc_ != nullptr) pc_->RequestShutdown();
}

std::string WavWriter::Finish() {
  if (file_ == nullptr) return error_;
  std::string error = error_;
  if (error.empty()) {
    const auto header = Header(static_cast<uint32_t>(frames_ * kBytesPerFrame));
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(header.data(), 1, header.size(), file_) != header.size() ||
        std::fflush(file_) != 0) {
      error = "cannot write " + partial_.string();
    }
  }
  if (std::fclose(file_) != 0 && error.empty()) error = "cannot write " + partial_.string();
  file_ = nullptr;
  if (!error.empty()) {
    DiscardPartial(path_);
    return error;
  }
  return RenameIntoPlace(path_);
}

}  // namespace ironbars::host
