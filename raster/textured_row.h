#pragma once
// What both textured span fillers work out for a row before its pixels: the
// span clipped to the screen, the 8.8 texture steps per pixel and the
// texture position of the first pixel drawn.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "raster/clipped_span.h"
#include "raster/fixed_point.h"
#include "raster/pixel_loops.h"
#include "raster/quad.h"
#include "raster/vector_lanes.h"

namespace ironbars::raster {

// How far the texture start moves from the span's exact left end toward its
// first pixel's centre: the opening scene's filler moves it the whole way,
// (offset step) >> 4; the model scene's only a sixteenth of the way,
// (offset step) >> 8.
enum class CentreCorrection : uint8_t { kWhole = 4, kSixteenth = 8 };

struct TexturedRow {
  ClippedSpan span;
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

// A texture position moved to the first pixel drawn: back by the centre
// correction and on past the pixels clipped at the left (k * d with k <= 0).
constexpr uint16_t FirstPixelPosition(uint16_t start, int16_t step, const ClippedSpan& span,
                                      CentreCorrection correction) {
  const auto centre = static_cast<uint16_t>(Low16((span.offset * step) >> static_cast<unsigned>(correction)));
  const auto clipped = static_cast<uint16_t>(Low16(span.skipped * step));
  return WrapSub<uint16_t>(WrapSub<uint16_t>(start, centre), clipped);
}

// False when the row has no width, no pixel or none on the screen, and is
// skipped.
[[nodiscard]] inline bool PrepareTexturedRow(const EdgeTables& tables, size_t row, CentreCorrection correction,
                                             TexturedRow& out) {
  const int64_t xl = tables.left.x[row];
  const int64_t xr = tables.right.x[row];
  const int64_t w = xr - xl;
  if (w <= 0) return false;
  out.du = Low16(TruncatingDivide64(SignFilledShift(tables.right.u[row] - tables.left.u[row], 8), w));
  out.dv = Low16(TruncatingDivide64(SignFilledShift(tables.right.v[row] - tables.left.v[row], 8), w));
  if (!ClipSpan(xl, xr, out.span)) return false;
  out.column = FirstPixelPosition(StartPosition(tables.left.u[row]), out.du, out.span, correction);
  out.line = FirstPixelPosition(StartPosition(tables.left.v[row]), out.dv, out.span, correction);
  return true;
}

// The texel under a texture position, and the position one pixel on.
constexpr uint8_t Texel(std::span<const uint8_t, kTextureBytes> texture, uint16_t column, uint16_t line) {
  return texture[static_cast<size_t>(line >> 8) * kTextureSide + (column >> 8)];
}
inline void StepTexture(TexturedRow& row) {
  row.column = WrapAdd<uint16_t>(row.column, static_cast<uint16_t>(row.du));
  row.line = WrapAdd<uint16_t>(row.line, static_cast<uint16_t>(row.dv));
}

// A texture position n pixels on: n steps of d at once, modulo 2^16.
constexpr uint16_t PositionAfter(uint16_t start, size_t n, int16_t d) {
  return WrapAdd(start, static_cast<uint16_t>(static_cast<uint16_t>(n) * static_cast<uint16_t>(d)));
}

// The texels of a row's pixels for the fast loops, a group of 16 at a time
// in vector registers (the vector loops' groups). Lane k's texture position is the group's first plus
// k steps, modulo 2^16 as the stepped position; its texel's offset is the
// line's texel byte above the column's, (line & 0xFF00) | column >> 8, since
// the texture's rows are 256 texels. The offsets are formed in 16-bit lanes
// and the texels read one by one from them (bytes have no vector gather
// before AVX2), two to a 16-bit lane, so that a group's texels come together
// in a register and not through byte stores that a vector load would wait
// on.
class TexelGroups {
 public:
  // From the row's first pixel on.
  TexelGroups(std::span<const uint8_t, kTextureBytes> texture, const TexturedRow& row)
      : TexelGroups(texture, row.du, row.dv) {
    MoveTo(row, 0);
  }
  // With these steps, from where MoveTo puts it before the first group.
  TexelGroups(std::span<const uint8_t, kTextureBytes> texture, int16_t du, int16_t dv)
      : texture_(texture.data()),
        groupColumn_(Broadcast16(static_cast<uint16_t>(kGroupPixels * static_cast<uint16_t>(du)))),
        groupLine_(Broadcast16(static_cast<uint16_t>(kGroupPixels * static_cast<uint16_t>(dv)))) {}
  // The next group starts at the row's pixel `i`.
  void MoveTo(const TexturedRow& row, size_t i) {
    const U16x8 column = Broadcast16(PositionAfter(row.column, i, row.du));
    const U16x8 line = Broadcast16(PositionAfter(row.line, i, row.dv));
    const U16x8 du = Broadcast16(static_cast<uint16_t>(row.du));
    const U16x8 dv = Broadcast16(static_cast<uint16_t>(row.dv));
    column_[0] = column + kLowLanes * du;
    column_[1] = column + kHighLanes * du;
    line_[0] = line + kLowLanes * dv;
    line_[1] = line + kHighLanes * dv;
  }
  // The position a group on, its texels not read.
  void Skip() {
    for (size_t half = 0; half < 2; ++half) {
      column_[half] += groupColumn_;
      line_[half] += groupLine_;
    }
  }
  // The texels of the group's first `count` lanes and up to seven more
  // (every offset lies in the texture), and the position a group on.
  U8x16 Next(size_t count) {
    U16x8 pairs{};
    TexelPairs<0>(pairs, (line_[0] & 0xFF00) | column_[0] >> 8);
    if (count > kHalfGroup) TexelPairs<kHalfGroup / 2>(pairs, (line_[1] & 0xFF00) | column_[1] >> 8);
    Skip();
    return LaneCast<U8x16>(pairs);
  }

 private:
  // The texels at the eight offsets into 16-bit lanes `first` to
  // `first` + 3, the even offset's in the low byte.
  template <size_t kFirst>
  void TexelPairs(U16x8& pairs, U16x8 offsets) const {
    for (size_t k = 0; k < kHalfGroup; k += 2) {
      pairs[kFirst + k / 2] = static_cast<uint16_t>(texture_[offsets[k]] | texture_[offsets[k + 1]] << 8);
    }
  }

  const uint8_t* texture_;
  U16x8 groupColumn_;
  U16x8 groupLine_;
  U16x8 column_[2]{};
  U16x8 line_[2]{};
};

}  // namespace ironbars::raster
