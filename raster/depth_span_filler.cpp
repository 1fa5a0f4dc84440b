#include "raster/depth_span_filler.h"

#include <algorithm>

#include "raster/fixed_point.h"
#include "raster/textured_row.h"

namespace ironbars::raster {

namespace {

constexpr int32_t kLastDepthRow = kScreenRows;  // rows top ... bottom - 1 with bottom at most 200
constexpr uint8_t kDepthFractionStart = 127;

// The row range of a face from its corners' y. The original took the low 16
// bits; a corner beyond +-32,767 (near the camera) would wrap there, so the
// whole value is used, which is the same for every corner within range.
struct RowRange {
  int32_t top;
  int32_t bottom;
};
// False when the face covers no row of the screen.
[[nodiscard]] bool FaceRows(const FaceCornerList& corners, RowRange& range) {
  const auto [lowest, highest] =
      std::minmax_element(corners.begin(), corners.end(), [](FacePoint a, FacePoint b) { return a.y < b.y; });
  range.top = RowOf(lowest->y);
  range.bottom = RowOf(highest->y);
  if (range.top < 0) range.top = 0;
  if (range.top >= kScreenRows) return false;
  if (range.bottom >= kLastDepthRow + 1) range.bottom = kLastDepthRow;
  return range.bottom - range.top > 0;
}

// The depth step per pixel, 8.8, from the row's 16-bit depth difference.
// A step that does not fit 16 bits (a face seen nearly edge-on, or a short
// row across a large depth change) is held at the largest that does, so the
// depth keeps its direction; the division never fails since n >= 1.
int16_t DepthStep(int16_t zl, int16_t zr, int64_t n) {
  const int16_t dz = WrapSub(zr, zl);
  if (dz == 0) return 0;
  const int64_t step = TruncatingDivide64(SignFilledShift(dz, 8), n);
  return static_cast<int16_t>(std::clamp<int64_t>(step, INT16_MIN, INT16_MAX));
}

// The running depth: a 16-bit whole part above a fraction byte, 24 bits.
struct RunningDepth {
  uint32_t value;  // bits 8-23 the depth, bits 0-7 the fraction
  explicit RunningDepth(int16_t z)
      : value(static_cast<uint32_t>(static_cast<uint16_t>(z)) << 8 | kDepthFractionStart) {}
  uint16_t Whole() const { return static_cast<uint16_t>(value >> 8); }
  void Step(int16_t step) { value = (value + static_cast<uint32_t>(static_cast<int32_t>(step))) & 0xFF'FFFFu; }
  // Across k (zero or negative) clipped pixels: the whole part less
  // (k step) >> 8. Formed in 64 bits, so the advance is exact however far
  // the span reaches left of the screen; k = 0 leaves the depth as it is.
  void Advance(int64_t k, int16_t step) {
    const auto advance = static_cast<uint16_t>(static_cast<uint64_t>((k * step) >> 8));
    const auto whole = static_cast<uint16_t>(Whole() - advance);
    value = static_cast<uint32_t>(whole) << 8 | (value & 0xFFu);
  }
};

uint16_t ReadDepth(std::span<const uint8_t, kDepthBufferBytes> depth, size_t at) {
  return static_cast<uint16_t>(depth[at] | depth[at + 1] << 8);
}
void WriteDepth(std::span<uint8_t, kDepthBufferBytes> depth, size_t at, uint16_t z) {
  depth[at] = static_cast<uint8_t>(z & 0xFF);
  depth[at + 1] = static_cast<uint8_t>(z >> 8);
}

// The offset of the entry one pixel on along the row, within the row's half.
size_t NextEntry(size_t at) {
  const size_t half = at & platform::kBlockBytes;
  return half + ((at - half + 2) % platform::kBlockBytes);
}

// Draws `pixels` pixels of row r from the span's first, each only where it
// is at least as near as the depth buffer's entry, which then takes its
// depth. The depth runs across the row from its left entry, stepped over
// the span's whole width and moved past the pixels clipped on the left.
// `nextColour` gives each pixel's colour in turn, drawn or not.
template <typename NextColour>
void DrawNearerPixels(std::span<uint8_t, platform::kBlockBytes> target,
                      std::span<uint8_t, kDepthBufferBytes> depthBuffer, const EdgeTables& tables, int32_t r,
                      const ClippedSpan& span, int64_t pixels, NextColour nextColour) {
  const auto row = static_cast<size_t>(r);
  const int16_t step = DepthStep(tables.left.depth[row], tables.right.depth[row], span.pixels);
  RunningDepth z(tables.left.depth[row]);
  z.Advance(span.skipped, step);
  size_t pixel = row * platform::kScreenWidth + span.column;
  size_t entry = DepthOffset(r, static_cast<int32_t>(span.column));
  for (int64_t i = 0; i < pixels; ++i) {
    const uint8_t colour = nextColour();
    if (ReadDepth(depthBuffer, entry) >= z.Whole()) {
      WriteDepth(depthBuffer, entry, z.Whole());
      target[pixel] = colour;
    }
    z.Step(step);
    ++pixel;
    entry = NextEntry(entry);
  }
}

}  // namespace

void FillTexturedDepthSpans(std::span<const uint8_t, kTextureBytes> texture,
                            std::span<uint8_t, platform::kBlockBytes> target,
                            std::span<uint8_t, kDepthBufferBytes> depthBuffer, const FaceCornerList& corners,
                            const EdgeTables& tables) {
  RowRange range{};
  if (!FaceRows(corners, range)) return;
  for (int32_t r = range.top; r < range.bottom; ++r) {
    TexturedRow textured{};
    if (!PrepareTexturedRow(tables, static_cast<size_t>(r), CentreCorrection::kSixteenth, textured)) continue;
    DrawNearerPixels(target, depthBuffer, tables, r, textured.span, textured.span.count, [&] {
      const uint8_t texel = Texel(texture, textured.column, textured.line);
      StepTexture(textured);
      return texel;
    });
  }
}

void FillFlatDepthSpans(std::span<uint8_t, platform::kBlockBytes> target,
                        std::span<uint8_t, kDepthBufferBytes> depthBuffer, const FaceCornerList& corners,
                        const EdgeTables& tables, uint8_t colour) {
  RowRange range{};
  if (!FaceRows(corners, range)) return;
  for (int32_t r = range.top; r < range.bottom; ++r) {
    const auto row = static_cast<size_t>(r);
    ClippedSpan span{};
    if (!ClipSpan(tables.left.x[row], tables.right.x[row], span)) continue;
    // count + 1 pixels: the span includes its right end, which at the
    // screen's edge is column 0 of the next row (past the picture on row 199).
    DrawNearerPixels(target, depthBuffer, tables, r, span, span.count + 1, [colour] { return colour; });
  }
}

}  // namespace ironbars::raster
