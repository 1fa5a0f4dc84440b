#include "raster/span_filler.h"

#include <algorithm>

#include "raster/fixed_point.h"

namespace ironbars::raster {

namespace {

constexpr int32_t kScreenWidth = 320;
constexpr int32_t kHalfWidthSixteenths = 160 * 16;       // 2560: the screen's left edge from its centre
constexpr int32_t kWidthSixteenths = kScreenWidth * 16;  // 5120

// A texture position along one axis: texel byte above fraction byte, 8.8,
// wrapping at 256 texels.
uint16_t StartPosition(int16_t coordinate) {
  const auto texel = static_cast<uint16_t>(static_cast<uint8_t>(coordinate >> 4));
  return static_cast<uint16_t>(texel << 8 | (coordinate & 0x0F) << 4);
}

// (f * d) >> 4: the move from the span's exact left end to its first pixel's centre.
int16_t CentreCorrection(int32_t f, int16_t d) { return Low16((f * d) >> 4); }

}  // namespace

void FillTexturedSpans(std::span<const uint8_t, kTextureBytes> texture, std::span<uint8_t, kPictureBytes> target,
                       const ScreenCornerList& screen, const EdgeTables& tables) {
  const auto [lowest, highest] =
      std::minmax_element(screen.begin(), screen.end(), [](ScreenPoint a, ScreenPoint b) { return a.y < b.y; });
  int32_t top = (lowest->y >> 4) + 100;
  int32_t bottom = (highest->y >> 4) + 100;
  if (top < 0) top = 0;
  if (top >= kScreenRows) return;
  if (bottom >= kScreenRows) bottom = kScreenRows - 1;
  if (bottom - top <= 0) return;

  for (int32_t r = top; r < bottom; ++r) {
    const auto row = static_cast<size_t>(r);
    // 64-bit: rows this quad's edges did not reach keep whatever an earlier
    // (possibly far-reaching) quad left in the tables.
    const int64_t xl = tables.left.x[row];
    const int64_t xr = tables.right.x[row];
    const int64_t w = xr - xl;
    if (w <= 0) continue;
    // Texels per pixel, 8.8, kept to 16 bits.
    const int16_t du = Low16(TruncatingDivide64(SignFilledShift(tables.right.u[row] - tables.left.u[row], 8), w));
    const int16_t dv = Low16(TruncatingDivide64(SignFilledShift(tables.right.v[row] - tables.left.v[row], 8), w));
    int64_t n = (xr >> 4) - (xl >> 4);
    if (n <= 0) continue;

    uint16_t column = StartPosition(tables.left.u[row]);
    uint16_t line = StartPosition(tables.left.v[row]);
    const int64_t left = xl + kHalfWidthSixteenths;
    const auto f = static_cast<int32_t>(left & 0x0F) - 8;
    int64_t x = 0;
    if (left < 0) {
      const int64_t k = left >> 4;  // minus the pixels left of column 0
      n += k;
      if (n <= 0) continue;
      column = WrapSub<uint16_t>(column, static_cast<uint16_t>(CentreCorrection(f, du)));
      column = WrapSub<uint16_t>(column, static_cast<uint16_t>(Low16(k * du)));
      line = WrapSub<uint16_t>(line, static_cast<uint16_t>(CentreCorrection(f, dv)));
      line = WrapSub<uint16_t>(line, static_cast<uint16_t>(Low16(k * dv)));
    } else {
      if (left >= kWidthSixteenths) continue;
      x = left >> 4;
      column = WrapSub<uint16_t>(column, static_cast<uint16_t>(CentreCorrection(f, du)));
      line = WrapSub<uint16_t>(line, static_cast<uint16_t>(CentreCorrection(f, dv)));
    }
    if (xr - kHalfWidthSixteenths >= 0) n -= (xr - kHalfWidthSixteenths) >> 4;

    uint8_t* pixel = target.data() + row * kScreenWidth + static_cast<size_t>(x);
    for (int64_t i = 0; i < n; ++i) {
      const uint8_t texel = texture[static_cast<size_t>(line >> 8) * 256 + (column >> 8)];
      if (texel != 0) pixel[i] = texel;
      column = WrapAdd<uint16_t>(column, static_cast<uint16_t>(du));
      line = WrapAdd<uint16_t>(line, static_cast<uint16_t>(dv));
    }
  }
}

}  // namespace ironbars::raster
