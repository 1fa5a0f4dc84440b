#include "host/video_colour.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "host/png.h"

namespace ironbars::host {
namespace {

int LargestError(Rgb8 a, Rgb8 b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

TEST(VideoColour, TheStandardsWorkedCodesDecodeToTheirColours) {
  // BT.709 at limited range: black and white on the luma scale's ends,
  // the primaries where the standard's tables put them.
  struct Case {
    YCbCr8 code;
    Rgb8 colour;
  };
  const Case cases[] = {
      {{16, 128, 128}, {0, 0, 0}},  {{235, 128, 128}, {255, 255, 255}}, {{63, 102, 240}, {255, 0, 0}},
      {{173, 42, 26}, {0, 255, 0}}, {{32, 240, 118}, {0, 0, 255}},      {{126, 128, 128}, {128, 128, 128}},
  };
  for (const Case& c : cases) {
    const Rgb8 back = DecodeBt709Limited(c.code);
    EXPECT_LE(LargestError(back, c.colour), 1) << int(c.code.y) << "," << int(c.code.cb) << "," << int(c.code.cr);
    EXPECT_LE(LargestError(DecodeBt709Limited(ClosestBt709Limited(c.colour)), c.colour), 1);
  }
  // Where a code decodes exactly, it is the one chosen.
  EXPECT_EQ(ClosestBt709Limited({0, 0, 0}), (YCbCr8{16, 128, 128}));
  EXPECT_EQ(ClosestBt709Limited({255, 255, 255}), (YCbCr8{235, 128, 128}));
}

TEST(VideoColour, EveryDacColourComesBackWithinOneLevel) {
  // The 6-bit DAC's colours, every other level of each component (32,768
  // colours, the extremes included): plain rounding to limited range misses
  // some by two levels; the chosen codes miss none by more than one.
  int exact = 0, total = 0;
  for (int r = 0; r < 64; r += (r == 62 ? 1 : 2)) {
    for (int g = 0; g < 64; g += (g == 62 ? 1 : 2)) {
      for (int b = 0; b < 64; b += (b == 62 ? 1 : 2)) {
        const Rgb8 colour{ExpandDacComponent(static_cast<uint8_t>(r)), ExpandDacComponent(static_cast<uint8_t>(g)),
                          ExpandDacComponent(static_cast<uint8_t>(b))};
        const int error = LargestError(DecodeBt709Limited(ClosestBt709Limited(colour)), colour);
        ASSERT_LE(error, 1) << r << "," << g << "," << b;
        exact += error == 0;
        ++total;
      }
    }
  }
  EXPECT_GT(exact, total / 6) << "a fair share decodes exactly";
}

TEST(VideoColour, APaletteIsExpandedAsThePngFramesAreAndGetsItsCodes) {
  platform::Dac dac{};
  dac[3] = 63;  // entry 1: red at full
  dac[3 * 255 + 1] = 21;
  const PaletteColours colours = ConvertPalette(dac, true);
  EXPECT_EQ(colours.rgb[1], (Rgb8{255, 0, 0}));
  EXPECT_EQ(colours.rgb[255], (Rgb8{0, ExpandDacComponent(21), 0}));
  EXPECT_EQ(colours.ycbcr[0], (YCbCr8{16, 128, 128}));
  EXPECT_EQ(colours.ycbcr[1], ClosestBt709Limited({255, 0, 0}));
  EXPECT_EQ(ConvertPalette(dac, false).ycbcr[1], YCbCr8{}) << "no search where no codes are wanted";
}

}  // namespace
}  // namespace ironbars::host
