#pragma once
// A ByteSink onto a regular file, written whole: the bytes go to PATH.part,
// which Commit renames into place; a sink destroyed uncommitted removes it.
// It stands in for the output layer's file sinks until that layer serves
// the video too, and reads back what it wrote (MP4's faststart needs that).

#include <filesystem>
#include <string>

#include "host/byte_read_back.h"
#include "host/byte_sink.h"

namespace ironbars::host {

class FileByteSink final : public ByteSink, public ByteReadBack {
 public:
  FileByteSink() = default;
  FileByteSink(const FileByteSink&) = delete;
  FileByteSink& operator=(const FileByteSink&) = delete;
  ~FileByteSink() override;

  // Creates PATH.part; an error message ("cannot write PATH.part: why") or "".
  [[nodiscard]] std::string Open(const std::filesystem::path& path);
  // Closes the file and renames it into place; an error message or "".
  [[nodiscard]] std::string Commit();

  [[nodiscard]] bool Write(std::span<const uint8_t> bytes) override;
  [[nodiscard]] bool Seekable() const override { return true; }
  [[nodiscard]] int64_t Seek(int64_t offset, int whence) override;
  [[nodiscard]] const std::string& error() const override { return error_; }
  [[nodiscard]] int64_t ReadAt(int64_t offset, std::span<uint8_t> into) override;

 private:
  void Fail(const std::string& why);

  std::filesystem::path path_;
  int fd_ = -1;
  std::string error_;
};

}  // namespace ironbars::host
