#include "raster/span_filler.h"

#include <algorithm>

#include "raster/textured_row.h"

namespace ironbars::raster {

void FillTexturedSpans(std::span<const uint8_t, kTextureBytes> texture, std::span<uint8_t, kPictureBytes> target,
                       const ScreenCornerList& screen, const EdgeTables& tables) {
  const auto [lowest, highest] =
      std::minmax_element(screen.begin(), screen.end(), [](ScreenPoint a, ScreenPoint b) { return a.y < b.y; });
  int32_t top = RowOf(lowest->y);
  int32_t bottom = RowOf(highest->y);
  if (top < 0) top = 0;
  if (top >= kScreenRows) return;
  if (bottom >= kScreenRows) bottom = kScreenRows - 1;
  if (bottom - top <= 0) return;

  for (int32_t r = top; r < bottom; ++r) {
    const auto row = static_cast<size_t>(r);
    TexturedRow textured{};
    if (!PrepareTexturedRow(tables, row, CentreCorrection::kWhole, textured)) continue;
    uint8_t* pixel = target.data() + row * platform::kScreenWidth + textured.span.column;
    for (int64_t i = 0; i < textured.span.count; ++i) {
      const uint8_t texel = Texel(texture, textured.column, textured.line);
      if (texel != 0) pixel[i] = texel;
      StepTexture(textured);
    }
  }
}

}  // namespace ironbars::raster
