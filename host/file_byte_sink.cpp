/*
 * Writes a file under a partial name through a raw descriptor and renames it only in Commit. Open
 * has to succeed before anything is written, sought or read. The first failure is kept, and it
 * makes Commit discard the partial file. A descriptor of -1 means there is nothing left to clean
 * up.
 */
#include "host/file_byte_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/output_file.h"

namespace ironbars::host {

FileByteSink::~FileByteSink() {
  if (fd_ < 0) return;
  ::close(fd_);
  DiscardPartial(path_);
}

std::string FileByteSink::Open(const std::filesystem::path& path) {
  path_ = path;
  const std::filesystem::path partial = PartialPath(path);
  // Opened for reading too, because ReadAt uses the same descriptor; a partial file left under
  // this name is emptied.
  fd_ = ::open(partial.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) return "cannot write " + partial.string() + ": " + std::strerror(errno);
  return "";
}

std::string FileByteSink::Commit() {
  if (fd_ < 0) return error_.empty() ? "cannot write " + path_.string() + ": not open" : error_;
  const bool closed = ::close(fd_) == 0;
  // Saved at once, since discarding the partial file may change errno.
  const int closeErrno = errno;
  fd_ = -1;
  if (!error_.empty() || !closed) {
    DiscardPartial(path_);
    return error_.empty() ? "cannot write " + path_.string() + ": " + std::strerror(closeErrno) : error_;
  }
  return RenameIntoPlace(path_);
}

void FileByteSink::Fail(const std::string& why) {
  if (error_.empty()) error_ = "cannot write " + path_.string() + ": " + why;
}

bool FileByteSink::Write(std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Fail(n < 0 ? std::strerror(errno) : "nothing written");
      return false;
    }
    // A write may take only part of the bytes; the loop goes on with the rest.
    bytes = bytes.subspan(static_cast<size_t>(n));
  }
  return true;
}

int64_t FileByteSink::Seek(int64_t offset, int whence) {
  const off_t at = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (at < 0) Fail(std::strerror(errno));
  return at;
}

int64_t FileByteSink::ReadAt(int64_t offset, std::span<uint8_t> into) {
  while (true) {
    // pread leaves the write position alone, and may return fewer bytes than asked for.
    const ssize_t n = ::pread(fd_, into.data(), into.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(std::strerror(errno));
    return n;
  }
}

}  // namespace ironbars::host
