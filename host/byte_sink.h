#pragma once
// Where a writer's bytes go: a file being written whole (a temporary file
// beside the target, renamed into place when complete) or a stream (a pipe,
// a FIFO, a device, standard output) written as it comes. The output layer
// makes them; writers such as the video's muxer only write through them, so
// that no writer opens a path of its own.

#include <cstdint>
#include <span>
#include <string>

namespace ironbars::host {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all of `bytes`; false on failure (then error() says why).
  [[nodiscard]] virtual bool Write(std::span<const uint8_t> bytes) = 0;
  // Whether Seek works: a regular file yes, a pipe or a device no. A muxer
  // that needs to go back (an MP4's index) is refused a stream up front.
  [[nodiscard]] virtual bool Seekable() const = 0;
  // lseek semantics (SEEK_SET, SEEK_CUR, SEEK_END); the new offset, or -1.
  [[nodiscard]] virtual int64_t Seek(int64_t offset, int whence) = 0;
  // The reason of the last failure, as "cannot write NAME: why".
  [[nodiscard]] virtual const std::string& error() const = 0;
  // Whether Settle has work: a file that is synced to the disk when it is
  // complete.
  [[nodiscard]] virtual bool Settles() const { return false; }
  // Waits until what was written so far is on the disk, so that the closing
  // sync has only the rest to wait for. It may run on another thread while
  // Write runs, never beside Seek or the completion. A failure is kept and
  // reported by the completion.
  virtual void Settle() {}
};

}  // namespace ironbars::host
