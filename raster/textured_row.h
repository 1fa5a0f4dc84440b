#pragma once
// What both textured span fillers work out for a row before its pixels: the
// span's ends, its pixel count, the 8.8 texture steps per pixel and the
// starting texture position.

#include <cstddef>
#include <cstdint>

#include "raster/fixed_point.h"
#include "raster/quad.h"

namespace ironbars::raster {

struct TexturedRow {
  int64_t xl;  // 1/16 pixel; 64-bit, as a far corner's entries can lie almost 2^31 apart,
  int64_t xr;  // and rows a quad's edges did not reach keep an earlier quad's entries
  int64_t n;   // pixels, before clipping
  int16_t du;  // texels per pixel, 8.8, kept to 16 bits
  int16_t dv;
  uint16_t column;  // texture position: texel byte above fraction byte, wrapping at 256
  uint16_t line;
};

// A texture position along one axis from a 1/16-texel coordinate.
constexpr uint16_t StartPosition(int16_t coordinate) {
  const auto texel = static_cast<uint16_t>(static_cast<uint8_t>(coordinate >> 4));
  return static_cast<uint16_t>(texel << 8 | (coordinate & 0x0F) << 4);
}

// False when the row has no width or no pixel and is skipped.
inline bool PrepareTexturedRow(const EdgeTables& tables, size_t row, TexturedRow& out) {
  out.xl = tables.left.x[row];
  out.xr = tables.right.x[row];
  const int64_t w = out.xr - out.xl;
  if (w <= 0) return false;
  out.du = Low16(TruncatingDivide64(SignFilledShift(tables.right.u[row] - tables.left.u[row], 8), w));
  out.dv = Low16(TruncatingDivide64(SignFilledShift(tables.right.v[row] - tables.left.v[row], 8), w));
  out.n = (out.xr >> 4) - (out.xl >> 4);
  if (out.n <= 0) return false;
  out.column = StartPosition(tables.left.u[row]);
  out.line = StartPosition(tables.left.v[row]);
  return true;
}

}  // namespace ironbars::raster
