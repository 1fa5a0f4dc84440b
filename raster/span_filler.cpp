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

// The byte lanes' numbers, for the lanes of a group at the span's end.
constexpr U8x16 kByteLanes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// One group's pixels: a lane takes its texel where that is not 0 and the
// lane is in `drawable` (a select, not a branch).
[[gnu::always_inline]] inline void DrawGroup(uint8_t* pixels, U8x16 texels, U8x16 drawable) {
  const U8x16 drawn = LaneCast<U8x16>(texels != 0) & drawable;
  StoreVector(pixels, Select(drawn, texels, LoadVector<U8x16>(pixels)));
}

// The fast loop: 16 pixels at a time. A whole group always lies in the
// picture, as no row past 198 is drawn; the last group's lanes past the span
// are read and written back unchanged.
void DrawTexelsInLanes(std::span<const uint8_t, kTextureBytes> texture, uint8_t* pixels, const TexturedRow& textured) {
  static_assert((kScreenRows - 2) * kScreenColumns + (kScreenColumns - 1) + kGroupPixels <= kPictureBytes);
  TexelGroups texels(texture, textured);
  const auto count = static_cast<size_t>(textured.span.count);
  size_t i = 0;
  for (; i + kGroupPixels <= count; i += kGroupPixels) DrawGroup(pixels + i, texels.Next(kGroupPixels), ~U8x16{});
  if (const size_t rest = count - i; rest > 0) {
    DrawGroup(pixels + i, texels.Next(rest), LaneCast<U8x16>(kByteLanes < Broadcast8(static_cast<uint8_t>(rest))));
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
