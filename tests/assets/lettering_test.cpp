/*
 * Compares four committed assets with fresh output of their generators, then examines the
 * lettering texture and the noise table themselves, and last feeds both generators malformed
 * sources. The texture checks share one set of rectangles: three lines of lettering in greys
 * 200-206 and a 64 by 64 tile with its own colours, with zero around them. A change to the layout
 * in the lettering source therefore has to be matched by the rectangles here.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "assets/lettering_texture.h"
#include "assets/noise_table.h"
#include "support/source_files.h"
#include "tools/font_gen.h"
#include "tools/lettering_gen.h"
#include "tools/noise_table_gen.h"
#include "tools/song_gen.h"

namespace ironbars::tools {
namespace {

using ironbars::testing::ReadSource;

// One row per asset: the generator, its source and the include it must reproduce. The generators
// share a signature, so a plain function pointer lets one test body serve them all.
struct Generated {
  const char* name;
  GeneratedText (*make)(std::string_view);
  const char* source;
  const char* data;
};

class CommittedAsset : public ::testing::TestWithParam<Generated> {};

TEST_P(CommittedAsset, IsUpToDateWithItsSource) {
  const GeneratedText generated = GetParam().make(ReadSource(GetParam().source));
  // Stops on a refusal, since `output` then holds a message and not data to compare.
  ASSERT_TRUE(generated.ok) << generated.output;
  EXPECT_EQ(generated.output, ReadSource(GetParam().data)) << "run: cmake --build build --target regenerate-assets";
}

INSTANTIATE_TEST_SUITE_P(Assets, CommittedAsset,
                         ::testing::Values(Generated{"Lettering", MakeLetteringSource, "assets/lettering.txt",
                                                     "assets/lettering_texture.inc"},
                                           Generated{"Font", MakeFontSource, "assets/font.txt", "assets/font.inc"},
                                           Generated{"Noise", MakeNoiseTableSource, "assets/noise_table.txt",
                                                     "assets/noise_table.inc"},
                                           Generated{"Song", MakeSongSource, "assets/song.txt", "assets/song.inc"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Bounds are inclusive. The members list rows before columns, but Holds takes the column first, so
// kTopLine{1, 31, 1, 193} is 31 rows by 193 columns.
struct Rectangle {
  size_t top, bottom, left, right;
  bool Holds(size_t column, size_t row) const {
    return row >= top && row <= bottom && column >= left && column <= right;
  }
};

constexpr Rectangle kTopLine{1, 31, 1, 193};
constexpr Rectangle kMiddleLine{33, 66, 1, 143};
constexpr Rectangle kBottomLine{68, 103, 1, 128};
// Rows 40-103 and columns 159-222, 64 each way. It starts to the right of the lettering beside it,
// so it overlaps neither the middle nor the bottom line.
constexpr Rectangle kTile{40, 103, 159, 222};

// The texture is stored row by row, 256 texels to a row: column 159, row 40 is index 10,399.
uint8_t Texel(size_t column, size_t row) { return assets::LetteringTexture[row * 256 + column]; }

TEST(LetteringTexture, LetteringStaysInsideItsRectanglesInTheGreys) {
  std::array<int, 3> inked{};
  for (size_t row = 0; row < 256; ++row) {
    for (size_t column = 0; column < 256; ++column) {
      const uint8_t t = Texel(column, row);
      // The tile has its own test below, and zero is background; whatever is left must be
      // lettering.
      if (kTile.Holds(column, row) || t == 0) continue;
      ASSERT_TRUE(t >= 200 && t <= 206) << "texel " << column << "," << row << " is " << int{t};
      const int line = kTopLine.Holds(column, row) ? 0 : kMiddleLine.Holds(column, row) ? 1 : 2;
      ASSERT_TRUE(line < 2 || kBottomLine.Holds(column, row)) << "texel " << column << "," << row;
      // 206 is an allowed grey but is not counted as ink, so the thresholds below measure only the
      // shades 200-205.
      if (t < 206) ++inked[static_cast<size_t>(line)];
    }
  }
  // Each line is bold: well over a quarter of its rectangle is ink.
  EXPECT_GT(inked[0], 193 * 31 / 4);
  // 143 columns by 34 rows is 4,862 texels, so more than 1,215 must be ink.
  EXPECT_GT(inked[1], 143 * 34 / 4);
  EXPECT_GT(inked[2], 128 * 36 / 4);
}

TEST(LetteringTexture, TheShadingUsesTheWholeGreyRun) {
  std::set<uint8_t> greys;
  // Covers rows 0-104. Values above 206 are collected too, so the comparison fails on a missing
  // grey as well as on an extra one.
  for (size_t i = 0; i < 105 * 256; ++i) {
    if (assets::LetteringTexture[i] >= 200) greys.insert(assets::LetteringTexture[i]);
  }
  EXPECT_EQ(greys, (std::set<uint8_t>{200, 201, 202, 203, 204, 205, 206}));
}

TEST(LetteringTexture, TheModelTileUsesOnlyTheModelPalettesColours) {
  std::array<std::set<uint8_t>, 4> quarters;
  for (size_t row = 0; row < 64; ++row) {
    for (size_t column = 0; column < 64; ++column) {
      const uint8_t t = Texel(159 + column, 40 + row);
      ASSERT_TRUE(t == 0 || t == 30 || t == 32 || (t >= 64 && t <= 127)) << column << "," << row << ": " << int{t};
      // Quarters are numbered 0 top left, 1 top right, 2 bottom left and 3 bottom right: row 10,
      // column 40 gives 0 * 2 + 1 = 1.
      quarters[(row / 32) * 2 + column / 32].insert(t);
    }
  }
  // The wood is brown, the checkerboard olive and grey.
  for (uint8_t t : quarters[1]) EXPECT_TRUE(t >= 64 && t <= 95) << int{t};
  // The top left quarter must show both squares of the checkerboard; for each, one of two
  // neighbouring shades is enough.
  EXPECT_TRUE(quarters[0].contains(99) || quarters[0].contains(100));
  EXPECT_TRUE(quarters[0].contains(120) || quarters[0].contains(121));
}

TEST(LetteringTexture, RowsBelowTheLetteringAreEmpty) {
  // Starts at row 105. Row 104 is covered by the rectangle test, because the bottom line and the
  // tile both end at 103.
  for (size_t i = 105 * 256; i < assets::LetteringTexture.size(); ++i) ASSERT_EQ(assets::LetteringTexture[i], 0) << i;
}

std::string ValidLettering() { return ReadSource("assets/lettering.txt"); }

// Replaces the first match only. When `from` is not there the text comes back unchanged, the
// generator accepts it, and the case fails on EXPECT_FALSE, which shows that the source's wording
// has moved on.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

struct MalformedCase {
  const char* name;
  std::string text;
  std::string error;
};

class MalformedLettering : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedLettering, IsRejectedWithItsReason) {
  const GeneratedText generated = MakeLetteringSource(GetParam().text);
  EXPECT_FALSE(generated.ok);
  EXPECT_NE(generated.output.find(GetParam().error), std::string::npos) << generated.output;
  EXPECT_EQ(generated.output.rfind("line ", 0), 0u) << generated.output;
}

// The edits depend on exact wording in lettering.txt. TooWide raises the number before IRONBARS
// from 2 to 4; TooTall leaves it at 2 and raises the eight listed numbers from a sum of 28 to 34.
// ShortGlyphRow drops the last dot of a six-character row. TwiceDrawn adds a well-formed A of
// eight rows, so that the repetition is what gets refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedLettering,
    ::testing::Values(
        MalformedCase{"TooWide", Replace(ValidLettering(), " 2 IRONBARS", " 4 IRONBARS"), "does not fit"},
        MalformedCase{"TooTall",
                      Replace(ValidLettering(), "x 4,3,4,3,4,3,4,3 2 IRONBARS", "x 5,4,4,4,4,4,4,5 2 IRONBARS"),
                      "does not fit"},
        MalformedCase{"MissingGlyph", Replace(ValidLettering(), "BEHIND BARS", "BEHIND BARZ"), "no glyph for 'Z'"},
        MalformedCase{"ShortGlyphRow", Replace(ValidLettering(), "glyph A\n.####.", "glyph A\n.###"), "6 characters"},
        MalformedCase{"UnknownKeyword", ValidLettering() + "frame 1\n", "unknown keyword 'frame'"},
        MalformedCase{"BadRange", Replace(ValidLettering(), "33-66", "66-33"), "ranges"},
        MalformedCase{"TwiceDrawn",
                      ValidLettering() + "glyph A\n######\n######\n######\n######\n######\n######\n"
                                         "######\n######\n",
                      "drawn twice"},
        MalformedCase{"NoLines", "glyph A\n.####.\n##..##\n##..##\n######\n##..##\n##..##\n##..##\n##..##\n",
                      "no lines"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

class MalformedNoise : public ::testing::TestWithParam<MalformedCase> {};

// Only the reason is checked here; unlike the lettering cases, the message need not start with a
// line number.
TEST_P(MalformedNoise, IsRejectedWithItsReason) {
  const GeneratedText generated = MakeNoiseTableSource(GetParam().text);
  EXPECT_FALSE(generated.ok);
  EXPECT_NE(generated.output.find(GetParam().error), std::string::npos) << generated.output;
}

// A zero seed is refused because xorshift only shifts and XORs its state, so from 0 it would give
// 0 for ever. Each line of TwoLines is valid alone; the second one is what is refused.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedNoise,
                         ::testing::Values(MalformedCase{"ZeroSeed", "xorshift32 0 284\n", "cannot start from 0"},
                                           MalformedCase{"WrongCount", "xorshift32 0x1234 283\n", "exactly 284"},
                                           MalformedCase{"BadSeed", "xorshift32 0x12G4 284\n", "not a 32-bit number"},
                                           MalformedCase{"TwoLines", "xorshift32 1 284\nxorshift32 2 284\n",
                                                         "only one"},
                                           MalformedCase{"Nothing", "# only a comment\n", "no generator line"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(NoiseTable, HoldsVariedBytes) {
  std::set<uint8_t> distinct(assets::NoiseTable.begin(), assets::NoiseTable.end());
  // 284 uniformly random bytes would hold about 172 different values, 256 * (1 - (255/256)^284),
  // so 150 leaves room for chance yet rejects a short repeating pattern.
  EXPECT_GT(distinct.size(), 150u) << "284 bytes of noise, not a pattern";
}

}  // namespace
}  // namespace ironbars::tools
