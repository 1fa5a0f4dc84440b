/*
 * Checks the palette and the 256 by 256 texture prepared for the model scene against fixed numbers
 * and the source picture. Both buffers start out filled with 0xEE, so a byte the builders leave
 * alone stands out.
 */
#include "scenes/model/model_setup.h"

#include <gtest/gtest.h>

#include <vector>

#include "assets/lettering_texture.h"

namespace ironbars::scenes::model {
namespace {

struct Entry {
  size_t index;
  uint8_t r, g, b;
};

TEST(BuildModelPalette, GivesTheFourRampsTheirColours) {
  runtime::PaletteToolkit toolkit;
  std::array<uint8_t, runtime::kPaletteBytes> palette;
  palette.fill(0xEE);
  BuildModelPalette(toolkit, palette);
  // The samples sit around the places where a ramp starts or changes its slope. They fit steps of
  // two per entry, with a component stopping before it would pass 63: red is 12 at entry 37 and
  // still 62 at entry 63, where another step would give 64.
  for (const Entry& e : {Entry{0, 0, 0, 0}, Entry{1, 11, 11, 32}, Entry{7, 23, 11, 32}, Entry{8, 25, 13, 34},
                         Entry{23, 55, 43, 62}, Entry{27, 63, 51, 62}, Entry{31, 63, 59, 62}, Entry{32, 10, 15, 3},
                         Entry{36, 10, 23, 3}, Entry{37, 12, 25, 5}, Entry{63, 62, 63, 57}, Entry{64, 15, 19, 10},
                         Entry{72, 31, 19, 10}, Entry{73, 33, 21, 12}, Entry{95, 63, 63, 56}, Entry{96, 24, 24, 0},
                         Entry{112, 24, 24, 32}, Entry{113, 26, 26, 34}, Entry{127, 54, 54, 62}}) {
    EXPECT_EQ(palette[3 * e.index], e.r) << "entry " << e.index;
    EXPECT_EQ(palette[3 * e.index + 1], e.g) << "entry " << e.index;
    EXPECT_EQ(palette[3 * e.index + 2], e.b) << "entry " << e.index;
  }
  for (size_t i = 3 * 128; i < palette.size(); ++i) ASSERT_EQ(palette[i], 0xEE) << "entries 128-255 are not written";
}

TEST(BuildModelTexture, MagnifiesEachTileTexelIntoAFourByFourBlock) {
  std::vector<uint8_t> texture(kTextureBytes, 0xEE);
  BuildModelTexture(assets::LetteringTexture, std::span<uint8_t, kTextureBytes>(texture));
  // Source rows are 256 bytes apart. With u and v up to 255, the loop reads a 64 by 64 area,
  // columns 159 to 222 and rows 40 to 103.
  const auto tile = [](size_t column, size_t row) { return assets::LetteringTexture[row * 256 + column]; };
  for (size_t v = 0; v < 256; ++v) {
    for (size_t u = 0; u < 256; ++u) {
      ASSERT_EQ(texture[v * 256 + u], tile(159 + u / 4, 40 + v / 4)) << u << "," << v;
    }
  }
  EXPECT_EQ(texture[0], tile(159, 40));
  EXPECT_EQ(texture[3 * 256 + 3], tile(159, 40));
  EXPECT_EQ(texture[65'535], tile(222, 103));
}

}  // namespace
}  // namespace ironbars::scenes::model
