#include "raster/span_filler.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "raster/pixel_loops.h"
#include "raster/textured_row.h"

namespace ironbars::raster {

namespace {

// The reference loop: texel after texel, each drawn unless it is 0.
void DrawTexelsOneByOne(std::span<const uint8_t, kTextureBytes> texture, uint8_t* pixel, TexturedRow& textured) {
  for (int64_t i = 0; i < textured.span.count; ++i) {
    const uint8_t texel = Texel(texture, textured.column, textured.line);
    if (texel != 0) pixel[i] = texel;
    StepTexture(textured);
  }
}

// The fast loop: kLanes pixels at a time, a lane's pixel taking its texel
// where that is not 0 and the lane lies in the span (a select). A whole
// group always lies in the picture, as no row past 198 is drawn; lanes past
// the span are read and written back unchanged.
void DrawTexelsInLanes(std::span<const uint8_t, kTextureBytes> texture, uint8_t* pixels, const TexturedRow& textured) {
  TexelLanes texels(texture, textured.column, textured.line, textured.du, textured.dv);
  std::array<uint8_t, kLanes> texel{};
  std::array<uint8_t, kLanes> pixel{};
  const auto count = static_cast<size_t>(textured.span.count);
  for (size_t i = 0; i < count; i += kLanes) {
    const auto lanes = static_cast<uint16_t>(std::min(kLanes, count - i));
    texels.Next(texel, lanes);
    std::memcpy(pixel.data(), pixels + i, kLanes);
    for (size_t k = 0; k < kLanes; ++k) {
      const auto mask =
          static_cast<uint8_t>(LaneMask<uint8_t>(kLaneNumbers[k] < lanes) & LaneMask<uint8_t>(texel[k] != 0));
      pixel[k] = static_cast<uint8_t>((texel[k] & mask) | (pixel[k] & ~mask));
    }
    std::memcpy(pixels + i, pixel.data(), kLanes);
  }
}

}  // namespace

void FillTexturedSpans(std::span<const uint8_t, kTextureBytes> texture, std::span<uint8_t, kPictureBytes> target,
                       const ScreenCornerList& screen, const EdgeTables& tables, PixelLoops loops) {
  const auto [lowest, highest] =
      std::minmax_element(screen.begin(), screen.end(), [](ScreenPoint a, ScreenPoint b) { return a.y < b.y; });
  int32_t top = RowOf(lowest->y);
  int32_t bottom = RowOf(highest->y);
  if (top < 0) top = 0;
  if (top >= kScreenRows) return;
  if (bottom >= kScreenRows) bottom = kScreenRows - 1;
  if (bottom - top <= 0) return;
  static_assert((kScreenRows - 2) * kScreenColumns + (kScreenColumns - 1) + kLanes <= kPictureBytes);

  for (int32_t r = top; r < bottom; ++r) {
    const auto row = static_cast<size_t>(r);
    TexturedRow textured{};
    if (!PrepareTexturedRow(tables, row, CentreCorrection::kWhole, textured)) continue;
    uint8_t* pixel = target.data() + row * platform::kScreenWidth + textured.span.column;
    if (loops == PixelLoops::kReference) {
      DrawTexelsOneByOne(texture, pixel, textured);
    } else {
      DrawTexelsInLanes(texture, pixel, textured);
    }
  }
}

}  // namespace ironbars::raster
