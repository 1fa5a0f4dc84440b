#include "raster/span_filler.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "raster/pixel_loops.h"
#include "raster/textured_row.h"
#include "raster/vector_lanes.h"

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

// The texels of a row's pixels for the fast loop, a group of 16 at a time
// in vector registers. Lane k's texture position is the group's first plus
// k steps, modulo 2^16 as the stepped position; its texel's offset is the
// line's texel byte above the column's, (line & 0xFF00) | column >> 8, since
// the texture's rows are 256 texels. The offsets are formed in 16-bit lanes
// and the texels read one by one from them (bytes have no vector gather
// before AVX2), two to a 16-bit lane, so that a group's texels come together
// in a register and not through byte stores that a vector load would wait
// on.
class TexelGroups {
 public:
  TexelGroups(std::span<const uint8_t, kTextureBytes> texture, const TexturedRow& row)
      : texture_(texture.data()),
        groupColumn_(Broadcast16(static_cast<uint16_t>(kGroupPixels * static_cast<uint16_t>(row.du)))),
        groupLine_(Broadcast16(static_cast<uint16_t>(kGroupPixels * static_cast<uint16_t>(row.dv)))) {
    const U16x8 du = Broadcast16(static_cast<uint16_t>(row.du));
    const U16x8 dv = Broadcast16(static_cast<uint16_t>(row.dv));
    column_[0] = Broadcast16(row.column) + kLowLanes * du;
    column_[1] = Broadcast16(row.column) + kHighLanes * du;
    line_[0] = Broadcast16(row.line) + kLowLanes * dv;
    line_[1] = Broadcast16(row.line) + kHighLanes * dv;
  }
  // The texels of the group's first `count` lanes and up to seven more
  // (every offset lies in the texture), and the position a group on.
  U8x16 Next(size_t count) {
    U16x8 pairs{};
    TexelPairs<0>(pairs, (line_[0] & 0xFF00) | column_[0] >> 8);
    if (count > kHalfGroup) TexelPairs<kHalfGroup / 2>(pairs, (line_[1] & 0xFF00) | column_[1] >> 8);
    for (size_t half = 0; half < 2; ++half) {
      column_[half] += groupColumn_;
      line_[half] += groupLine_;
    }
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
