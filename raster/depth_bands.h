#pragma once
// The picture's and the depth buffer's bytes that a band of rows owns, so
// that each band can be drawn apart from the others (on buffers of its
// thread's own, its bytes copied in and out) and set its own depth entries
// back to the far value on the core that drew them.

#include <array>
#include <cstddef>
#include <span>

#include "raster/depth_span_filler.h"

namespace ironbars::raster {

struct ByteRange {
  size_t first;
  size_t end;
};

// The entries of the band's rows (in the second half they run past the
// half's end and on at its start), and the bytes of its half that no row's
// entries use, where a flat span's extra pixel past a half's last row puts
// its depth: the band that draws row 100 owns the rest of the first half
// (row 99's extra pixel is its), the last band the rest of the second (row
// 199's). Over the bands of a picture, every byte of the buffer once.
struct DepthBytes {
  std::array<ByteRange, 5> ranges{};
  size_t count = 0;
};
DepthBytes DepthBytesOf(RowBand band);

// The frame block's bytes the band's fillers write: its rows' pixels (a
// flat span's extra pixel past a row is the next row's first), and for the
// last band on to the block's end, past the picture.
ByteRange PixelBytesOf(RowBand band);

// Every byte of the band's DepthBytesOf set to 0xFF, the far value.
void ResetDepthOfBand(std::span<uint8_t, kDepthBufferBytes> depthBuffer, RowBand band);

}  // namespace ironbars::raster
