/*
 * Checks the flat and textured depth-tested span fillers on a few rows whose edge entries are
 * written by hand, so that expected columns and depths can be worked out on paper. A test sets
 * rows in a canvas's edge tables, runs a filler over corners that give the row range, then reads
 * back pixels and 16-bit depths. Table x counts sixteenths of a pixel from column 160, and corner
 * y sixteenths of a row from row 100. Depths left by one fill decide what a later fill on the same
 * canvas may draw.
 */
#include "raster/depth_span_filler.h"

#include <gtest/gtest.h>

#include <vector>

namespace ironbars::raster {
namespace {

// Nonzero, so that a drawn texel 0 can be told from an untouched pixel.
constexpr uint8_t kBackground = 1;

// A frame block, an empty depth buffer and tables filled row by row.
struct Canvas {
  // Bytes of 0xFF make each entry read 0xFFFF, the farthest 16-bit depth, so a first fill is not
  // rejected.
  Canvas()
      : frame(platform::kBlockBytes, kBackground), depth(kDepthBufferBytes, 0xFF), texture(platform::kBlockBytes, 0) {}
  // A fixed-extent span needs a vector of exactly that size, so the buffers must not be resized.
  std::span<uint8_t, platform::kBlockBytes> Frame() { return std::span<uint8_t, platform::kBlockBytes>(frame); }
  std::span<uint8_t, kDepthBufferBytes> Depth() { return std::span<uint8_t, kDepthBufferBytes>(depth); }
  std::span<const uint8_t, platform::kBlockBytes> Texture() const {
    return std::span<const uint8_t, platform::kBlockBytes>(texture);
  }
  uint8_t At(int column, int row) const { return frame[static_cast<size_t>(row * kScreenColumns + column)]; }
  uint16_t DepthAt(int column, int row) const {
    const size_t at = DepthOffset(row, column);
    return static_cast<uint16_t>(depth[at] | depth[at + 1] << 8);
  }
  // V stays 0, so a textured span samples the texture's first row.
  void Span(int row, int16_t xl, int16_t xr, int16_t zl, int16_t zr, int16_t ul = 0, int16_t ur = 0) {
    const auto r = static_cast<size_t>(row);
    tables.left.x[r] = xl;
    tables.right.x[r] = xr;
    tables.left.depth[r] = zl;
    tables.right.depth[r] = zr;
    tables.left.u[r] = ul;
    tables.right.u[r] = ur;
    tables.left.v[r] = tables.right.v[r] = 0;
  }
  // Corners whose y range is rows `top` to `bottomExclusive` - 1.
  static FaceCornerList Rows(int top, int bottomExclusive) {
    // Rows(50, 51) gives y -800 to -784, which selects row 50 alone.
    return {{{0, (top - 100) * 16},
             {0, (top - 100) * 16},
             {0, (bottomExclusive - 100) * 16},
             {0, (bottomExclusive - 100) * 16}}};
  }
  void Flat(int row, uint8_t colour) { FillFlatDepthSpans(Frame(), Depth(), Rows(row, row + 1), tables, colour); }
  void Textured(int row) { FillTexturedDepthSpans(Texture(), Frame(), Depth(), Rows(row, row + 1), tables); }
  // Scans the whole block, so a pixel written past the picture's 64,000 bytes counts too.
  int CountOf(uint8_t colour) const { return static_cast<int>(std::count(frame.begin(), frame.end(), colour)); }

  std::vector<uint8_t> frame;
  std::vector<uint8_t> depth;
  std::vector<uint8_t> texture;
  EdgeTables tables;
};

TEST(FillFlatDepthSpans, IncludesThePixelAtTheRightEnd) {
  Canvas c;
  // The right entry is -2240 / 16 + 160 = 20; the flat filler draws that column as well, hence 11
  // pixels.
  c.Span(50, -2400, -2240, 100, 100);  // columns 10 to 19 by x
  c.Flat(50, 9);
  for (int x = 10; x <= 20; ++x) EXPECT_EQ(c.At(x, 50), 9) << x;
  EXPECT_EQ(c.At(9, 50), kBackground);
  EXPECT_EQ(c.At(21, 50), kBackground);
  EXPECT_EQ(c.CountOf(9), 11);
  EXPECT_EQ(c.DepthAt(15, 50), 100);
}

TEST(FillFlatDepthSpans, EqualDepthPassesAndFartherChangesNothing) {
  Canvas c;
  c.Span(20, -800, 800, 500, 500);
  c.Flat(20, 5);
  c.Flat(20, 6);
  EXPECT_EQ(c.At(160, 20), 6) << "the face drawn later at the same depth wins";
  const std::vector<uint8_t> depthBefore = c.depth;
  c.Span(20, -800, 800, 501, 501);
  c.Flat(20, 7);
  EXPECT_EQ(c.CountOf(7), 0);
  EXPECT_EQ(c.depth, depthBefore);
}

TEST(FillFlatDepthSpans, ARowLeftOfTheScreenIsSkippedAndTheNextIsDrawn) {
  Canvas c;
  // Columns -90 to -27.5: skipping this row must not end the loop over the rows.
  c.Span(30, -4000, -3000, 10, 10);
  c.Span(31, -800, 800, 10, 10);
  FillFlatDepthSpans(c.Frame(), c.Depth(), Canvas::Rows(30, 32), c.tables, 4);
  for (int x = 0; x < 320; ++x) EXPECT_EQ(c.At(x, 30), kBackground) << x;
  EXPECT_EQ(c.At(160, 31), 4);
}

TEST(FillFlatDepthSpans, TheLeftClipAdvancesTheDepthAcrossTheClippedPixels) {
  // XL = -2600 starts 3 pixels left of the screen; a step of +2.0 a pixel
  // (a difference of 2 x 20 over 20 pixels) puts column 0 at ZL + 6.
  for (const bool textured : {false, true}) {
    // A fresh canvas per filler keeps the first one's depths from satisfying the second one's
    // checks.
    Canvas c;
    c.Span(40, -2600, -2600 + 20 * 16, 1000, 1040);
    if (textured)
      c.Textured(40);
    else
      c.Flat(40, 8);
    EXPECT_EQ(c.DepthAt(0, 40), 1006) << (textured ? "textured" : "flat");
    EXPECT_EQ(c.DepthAt(1, 40), 1008);
  }
}

TEST(FillFlatDepthSpans, ReachingTheRightEdgeOnRow199WritesJustPastThePicture) {
  Canvas c;
  // The right entry lies at column 341.25 and is clipped to 320, so the extra pixel lands at 199 *
  // 320 + 320 = 64,000.
  c.Span(199, 2400, 2900, 10, 10);  // columns 310 to the edge
  c.Flat(199, 3);
  EXPECT_EQ(c.At(319, 199), 3);
  EXPECT_EQ(c.frame[64'000], 3) << "the extra pixel lies past column 319";
  EXPECT_EQ(c.frame[64'001], kBackground);
}

TEST(FillFlatDepthSpans, Row100UsesTheSecondHalf) {
  Canvas c;
  c.Span(99, -160, 160, 20, 20);
  c.Span(100, -160, 160, 30, 30);
  FillFlatDepthSpans(c.Frame(), c.Depth(), Canvas::Rows(99, 101), c.tables, 2);
  EXPECT_EQ(c.depth[DepthOffset(99, 160)], 20);
  // The pixel's byte position is 2 * 32,160 = 64,320, counted from the start of the second half.
  EXPECT_EQ(DepthOffset(100, 160), platform::kBlockBytes + (2u * (320 * 100 + 160)) % platform::kBlockBytes);
  EXPECT_EQ(c.depth[DepthOffset(100, 160)], 30);
  EXPECT_EQ(c.depth[(2u * (320 * 100 + 160)) % platform::kBlockBytes], 0xFF) << "not the first half's wrapped entry";
}

TEST(FillTexturedDepthSpans, DrawsTexelZeroLikeAnyOtherAndRow199) {
  Canvas c;  // an all-zero texture
  c.Span(199, -800, 800, 10, 10, 0, 256);
  c.Textured(199);
  EXPECT_EQ(c.At(160, 199), 0);
  EXPECT_EQ(c.CountOf(0), 100) << "columns 110 to 209; the textured span has no extra pixel";
}

TEST(FillTexturedDepthSpans, SamplesTheTextureAcrossTheSpan) {
  Canvas c;
  for (size_t u = 0; u < 256; ++u) c.texture[u] = static_cast<uint8_t>(u);
  // A step of 255 / 320, about 0.8 texel a pixel, reaches 127.5 at column 160 and 254.2 at column
  // 319.
  c.Span(10, -2560, 2560, 0, 0, 0, 255 * 16);  // the whole row over texels 0-255
  c.Textured(10);
  EXPECT_EQ(c.At(0, 10), 0);
  EXPECT_NEAR(c.At(160, 10), 127, 1);
  EXPECT_NEAR(c.At(319, 10), 254, 1);
}

TEST(DepthSpanFillers, ASteepDepthStepIsHeldAndNeverFails) {
  Canvas c;
  // Column 161 is the extra pixel: 127/256 + 32,767/256 is about 128.5, stored as 128.
  c.Span(60, 0, 16, 0, 30'000);  // one pixel across a depth change of 30,000
  c.Flat(60, 5);
  EXPECT_EQ(c.At(160, 60), 5);
  EXPECT_EQ(c.DepthAt(160, 60), 0);
  EXPECT_EQ(c.At(161, 60), 5);
  EXPECT_EQ(c.DepthAt(161, 60), 128) << "the step is held at +127.99 a pixel, the fraction starting at 127";
}

TEST(DepthSpanFillers, TheRowRangeIsTopUpToBottomAndRow199CanBeDrawn) {
  Canvas c;
  for (int r = 195; r < 200; ++r) c.Span(r, -160, 160, 10, 10);
  // The bottom corner lies 30 rows below the picture, so the range has to be cut after row 199.
  FillFlatDepthSpans(c.Frame(), c.Depth(), Canvas::Rows(195, 230), c.tables, 6);
  for (int r = 195; r < 200; ++r) EXPECT_EQ(c.At(160, r), 6) << r;
}

}  // namespace
}  // namespace ironbars::raster
