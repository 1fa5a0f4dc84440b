#pragma once
// Reading back what a sink has written, for a muxer that finishes a file by
// moving its own data: MP4's and MOV's faststart puts the index (the moov
// box) in front of the media data (mdat) by shifting everything written
// after it. A regular file being written can offer this; a stream cannot.

#include <cstdint>
#include <span>

namespace ironbars::host {

class ByteReadBack {
 public:
  virtual ~ByteReadBack() = default;
  // Reads up to into.size() bytes from `offset` of what was written, not
  // moving the write position; the count read (0 at the end), or -1.
  [[nodiscard]] virtual int64_t ReadAt(int64_t offset, std::span<uint8_t> into) = 0;
};

}  // namespace ironbars::host
