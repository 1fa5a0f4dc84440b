#pragma once
// The step every span filler takes between a row's edge entries and its
// pixels: the span clipped to the screen's columns.

#include <cstddef>
#include <cstdint>

#include "raster/quad.h"

namespace ironbars::raster {

struct ClippedSpan {
  int64_t pixels;   // (xr >> 4) - (xl >> 4): the span's pixels before clipping
  size_t column;    // the first pixel drawn
  int64_t count;    // pixels drawn from there; a span reaching the right edge stops at column 320
  int64_t skipped;  // minus the pixels cut off left of column 0; 0 when the span starts on the screen
  int32_t offset;   // where the left entry lies in its pixel: -8..7 sixteenths from the pixel's centre
};

// `xl`, `xr`: a row's left and right entries, 1/16 pixel from the screen's
// centre; 64-bit, as a far corner's entries can lie almost 2^31 apart, and
// rows a quad's edges did not reach keep an earlier quad's entries. False
// when the span has no pixel or none of them is on the screen.
[[nodiscard]] constexpr bool ClipSpan(int64_t xl, int64_t xr, ClippedSpan& out) {
  out.pixels = (xr >> 4) - (xl >> 4);
  if (out.pixels <= 0) return false;
  const int64_t left = xl + kCentreColumn * 16;  // from the screen's left edge
  out.offset = static_cast<int32_t>(left & 0x0F) - 8;
  out.column = 0;
  out.count = out.pixels;
  out.skipped = 0;
  if (left < 0) {
    out.skipped = left >> 4;
    out.count += out.skipped;
    if (out.count <= 0) return false;
  } else {
    if (left >= kScreenColumns * 16) return false;
    out.column = static_cast<size_t>(left >> 4);
  }
  if (const int64_t beyond = (xr >> 4) - kCentreColumn; beyond >= 0) out.count -= beyond;
  return true;
}

}  // namespace ironbars::raster
