#include "host/video_scaler.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace ironbars::host {
namespace {

std::vector<uint8_t> Scale(const std::vector<uint8_t>& source, int sourceWidth, int sourceHeight, int width, int height,
                           Siting siting = Siting::kCentred, int pictureWidth = 0) {
  PlaneScaler scaler(sourceWidth, sourceHeight,
                     AxisFilter(sourceWidth, pictureWidth == 0 ? width : pictureWidth, width, siting),
                     AxisFilter(sourceHeight, height, height, Siting::kCentred));
  std::vector<uint8_t> out(static_cast<size_t>(width * height), 0xEE);
  scaler.Scale(source.data(), {out.data(), width});
  return out;
}

TEST(VideoScaler, AWholeMultipleRepeatsEveryPixelExactly) {
  // 3x2 pixels at 5x6 each, as the default 1600x1200 scales 320x200.
  const std::vector<uint8_t> source{10, 200, 37, 0, 255, 128};
  const auto out = Scale(source, 3, 2, 15, 12);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 15; ++x) {
      ASSERT_EQ(out[static_cast<size_t>(y * 15 + x)], source[static_cast<size_t>((y / 6) * 3 + x / 5)])
          << x << "," << y;
    }
  }
}

TEST(VideoScaler, AnUnevenSizeRepeatsWholePixelsAndBlendsOnlyWhereOnePixelMeetsTheNext) {
  // 2 pixels onto 5 samples (2.5 each): samples 0-1 wholly the first pixel,
  // 3-4 wholly the second, sample 2 straddles them half and half.
  const auto out = Scale({100, 200}, 2, 1, 5, 1);
  EXPECT_EQ(out, (std::vector<uint8_t>{100, 100, 150, 200, 200}));
  // Vertically the same rule: 200 rows onto 2,160 (10.8 each) keep each
  // row's value except in the rows that straddle two.
  std::vector<uint8_t> rows(200);
  std::iota(rows.begin(), rows.end(), uint8_t{0});
  const auto tall = Scale(rows, 1, 200, 1, 2160);
  int blended = 0;
  for (int y = 0; y < 2160; ++y) {
    const double top = y * 200.0 / 2160, bottom = (y + 1) * 200.0 / 2160;
    const int first = static_cast<int>(top), last = static_cast<int>(bottom - 1e-9);
    if (first == last) {
      ASSERT_EQ(tall[static_cast<size_t>(y)], first) << y;
    } else {
      ++blended;
      ASSERT_GE(tall[static_cast<size_t>(y)], first);
      ASSERT_LE(tall[static_cast<size_t>(y)], last);
    }
  }
  EXPECT_LE(blended, 200) << "at most one blended row per boundary";
}

TEST(VideoScaler, LeftSitedChromaWeighsEachPairAroundItsFirstSample) {
  // A 10-sample row of two 5-wide pixels, chroma at half resolution: sample
  // j sits on full-resolution sample 2j and covers [2j - 0.5, 2j + 1.5), so
  // sample 2 (full-resolution 3.5 to 5.5) is 3/4 the first pixel.
  const AxisFilter chroma(2, 10, 5, Siting::kLeft);
  ASSERT_EQ(chroma.outputSize(), 5);
  const auto taps = chroma.TapsOf(2);
  ASSERT_EQ(taps.size(), 2u);
  EXPECT_EQ(taps[0].source, 0);
  EXPECT_EQ(taps[0].weight, AxisFilter::kWhole * 3 / 4);
  EXPECT_EQ(taps[1].weight, AxisFilter::kWhole / 4);
  const auto edge = chroma.TapsOf(0);  // the picture's edge: what is inside it
  ASSERT_EQ(edge.size(), 1u);
  EXPECT_EQ(edge[0].weight, AxisFilter::kWhole);
  const auto out = Scale({0, 200}, 2, 1, 5, 1, Siting::kLeft, 10);
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 50, 200, 200}));
}

TEST(VideoScaler, EveryOutputSampleWeighsOneWholeAtAnySize) {
  for (const auto& [source, picture, output] : {std::tuple{320, 1600, 800},
                                                {320, 2880, 1440},
                                                {200, 2160, 1080},
                                                {320, 16, 16},
                                                {200, 4320, 2160},
                                                {320, 5760, 5760}}) {
    for (const Siting siting : {Siting::kCentred, Siting::kLeft}) {
      const AxisFilter axis(source, picture, output, siting);
      for (int i = 0; i < output; ++i) {
        uint32_t sum = 0;
        for (const AxisFilter::Tap& tap : axis.TapsOf(i)) {
          ASSERT_GE(tap.source, 0);
          ASSERT_LT(tap.source, source);
          sum += tap.weight;
        }
        ASSERT_EQ(sum, AxisFilter::kWhole) << source << " to " << output << ", sample " << i;
      }
    }
  }
}

TEST(VideoScaler, DownscalingAveragesWhatEachSampleCovers) {
  const auto out = Scale({0, 100, 200, 40}, 4, 1, 2, 1);
  EXPECT_EQ(out, (std::vector<uint8_t>{50, 120}));
}

TEST(VideoScaler, IndicesScaleNearestAndEachSourcePixelAppears) {
  EXPECT_EQ(NearestAxis(3, 15), (std::vector<int>{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2}));
  const auto rows = NearestAxis(200, 240);
  for (int r = 0; r < 200; ++r) EXPECT_NE(std::find(rows.begin(), rows.end(), r), rows.end()) << r;
  const std::vector<uint8_t> source{1, 2, 3, 4};
  std::vector<uint8_t> out(6 * 4);
  ScaleNearest(source.data(), 2, NearestAxis(2, 6), NearestAxis(2, 4), {out.data(), 6});
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 1, 1, 2, 2, 2, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 3, 3, 3, 4, 4, 4}));
}

}  // namespace
}  // namespace ironbars::host
