#include "raster/span_filler.h"

#include <algorithm>

#include "raster/fixed_point.h"
#include "raster/textured_row.h"

namespace ironbars::raster {

namespace {

constexpr int32_t kHalfWidthSixteenths = kCentreColumn * 16;  // 2560: the screen's left edge from its centre
constexpr int32_t kWidthSixteenths = kScreenColumns * 16;     // 5120

// (f * d) >> 4: the move from the span's exact left end to its first pixel's centre.
int16_t CentreCorrection(int32_t f, int16_t d) { return Low16((f * d) >> 4); }

}  // namespace

void FillTexturedSpans(std::span<const uint8_t, kTextureBytes> texture, std::span<uint8_t, kPictureBytes> target,
                       const ScreenCornerList& screen, const EdgeTables& tables) {
  const auto [lowest, highest] =
      std::minmax_element(screen.begin(), screen.end(), [](ScreenPoint a, ScreenPoint b) { return a.y < b.y; });
  int32_t top = (lowest->y >> 4) + kCentreRow;
  int32_t bottom = (highest->y >> 4) + kCentreRow;
  if (top < 0) top = 0;
  if (top >= kScreenRows) return;
  if (bottom >= kScreenRows) bottom = kScreenRows - 1;
  if (bottom - top <= 0) return;

  for (int32_t r = top; r < bottom; ++r) {
    const auto row = static_cast<size_t>(r);
    TexturedRow span{};
    if (!PrepareTexturedRow(tables, row, span)) continue;
    const int64_t xl = span.xl;
    const int64_t xr = span.xr;
    int64_t n = span.n;
    const int16_t du = span.du;
    const int16_t dv = span.dv;
    uint16_t column = span.column;
    uint16_t line = span.line;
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

    uint8_t* pixel = target.data() + row * platform::kScreenWidth + static_cast<size_t>(x);
    for (int64_t i = 0; i < n; ++i) {
      const uint8_t texel = texture[static_cast<size_t>(line >> 8) * 256 + (column >> 8)];
      if (texel != 0) pixel[i] = texel;
      column = WrapAdd<uint16_t>(column, static_cast<uint16_t>(du));
      line = WrapAdd<uint16_t>(line, static_cast<uint16_t>(dv));
    }
  }
}

}  // namespace ironbars::raster
