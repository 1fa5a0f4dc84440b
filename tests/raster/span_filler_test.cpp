/*
 * Tests how textured spans are filled into a picture and how a span's ends are clipped to the
 * screen. The fill tests put edge entries into a Canvas, either by hand with Span or by walking a
 * quad, then fill a picture that starts out as one background value and check single pixels and
 * the count of changed ones. Hand-made entries also need a corner list covering the same rows,
 * because the corners set the row range. The last test calls ClipSpan directly over a table of
 * cases.
 */
#include "raster/span_filler.h"

#include <gtest/gtest.h>

#include <vector>

#include "raster/clipped_span.h"
#include "raster/edge_walker.h"

namespace ironbars::raster {
namespace {

// In the tests that use CountNot no texel has this value, so each pixel drawn is counted.
constexpr uint8_t kBackground = 1;

// The texture starts as all zeros, which the fill treats as transparent, so a test must give it
// other values before anything can show.
struct Canvas {
  Canvas() { picture.fill(kBackground); }
  std::array<uint8_t, kPictureBytes> picture{};
  std::array<uint8_t, kTextureBytes> texture{};
  EdgeTables tables;
  uint8_t At(int column, int row) const { return picture[static_cast<size_t>(row * kScreenColumns + column)]; }
  int CountNot(uint8_t value) const {
    return static_cast<int>(std::count_if(picture.begin(), picture.end(), [&](uint8_t p) { return p != value; }));
  }
  // One span on one row straight into the tables, with u and v at both ends.
  void Span(int row, int16_t xl, int16_t xr, int16_t ul, int16_t ur, int16_t v = 0) {
    // x is in sixteenths of a pixel from the screen's centre and u in sixteenths of a texel: xl =
    // -160 starts at column 160 - 10 = 150. Equal v at both ends keeps the whole span on one
    // texture row.
    const auto r = static_cast<size_t>(row);
    tables.left.x[r] = xl;
    tables.right.x[r] = xr;
    tables.left.u[r] = ul;
    tables.right.u[r] = ur;
    tables.left.v[r] = v;
    tables.right.v[r] = v;
  }
  // Walks and fills a quad with the unit texture square mapped onto it.
  void Quad(const ScreenCornerList& screen, const QuadCornerList& corners) {
    // The walk has to come first, since it writes the table entries that the fill reads.
    WalkOpeningQuad(screen, corners, tables);
    FillTexturedSpans(texture, picture, screen, tables);
  }
  // Corners that make exactly rows `top` to `top` (one row) the range.
  static ScreenCornerList RowRange(int top, int bottomExclusive) {
    // Turns a row back into a corner's y: row 50 gives (50 - 100) * 16 = -800, and an exclusive
    // bottom of 51 gives -784. The x values can all be 0 because the columns come from the tables.
    const auto y0 = static_cast<int16_t>((top - 100) * 16);
    const auto y1 = static_cast<int16_t>((bottomExclusive - 100) * 16);
    return {{{0, y0}, {0, y0}, {0, y1}, {0, y1}}};
  }
};

TEST(FillTexturedSpans, ASpanFromMinus3000To3000CoversAllColumns) {
  Canvas c;
  c.texture.fill(5);
  // Each end lies 187.5 pixels from the centre, 27.5 beyond the screen's edge. The count below
  // also shows that nothing spilled into a neighbouring row.
  c.Span(50, -3000, 3000, 0, 4096);
  FillTexturedSpans(c.texture, c.picture, Canvas::RowRange(50, 51), c.tables);
  for (int x = 0; x < 320; ++x) ASSERT_EQ(c.At(x, 50), 5) << x;
  EXPECT_EQ(c.CountNot(kBackground), 320);
}

TEST(FillTexturedSpans, EachRowCoversLeftColumnUpToButNotIncludingRight) {
  Canvas c;
  c.texture.fill(7);
  c.Span(10, -160, 160, 0, 0);  // columns 150 to 169
  FillTexturedSpans(c.texture, c.picture, Canvas::RowRange(10, 11), c.tables);
  EXPECT_EQ(c.At(149, 10), kBackground);
  EXPECT_EQ(c.At(150, 10), 7);
  EXPECT_EQ(c.At(169, 10), 7);
  EXPECT_EQ(c.At(170, 10), kBackground);
}

TEST(FillTexturedSpans, TexelZeroIsTransparent) {
  Canvas c;
  for (size_t i = 0; i < c.texture.size(); ++i) c.texture[i] = static_cast<uint8_t>(i % 2 == 0 ? 0 : 9);
  // Covers columns 80 to 239, so column x reads texel x - 80 and half of the 160 texels are zero.
  c.Span(20, -1280, 1280, 0, 160 * 16);  // one texel per pixel
  FillTexturedSpans(c.texture, c.picture, Canvas::RowRange(20, 21), c.tables);
  int texels = 0;
  int background = 0;
  for (int x = 80; x < 240; ++x) {
    if (c.At(x, 20) == 9) ++texels;
    if (c.At(x, 20) == kBackground) ++background;
  }
  EXPECT_EQ(texels, 80);
  EXPECT_EQ(background, 80) << "every other pixel keeps the picture beneath";
}

TEST(FillTexturedSpans, APositionSteppedPastTexel255ContinuesAtTexelZero) {
  Canvas c;
  // Texel 0 holds 255 because a 0 would be left undrawn and the wrap could not be seen. The
  // seventh pixel samples at 256.5, which wraps to 0.5 and so reads this texel.
  for (size_t i = 0; i < 256; ++i) c.texture[i] = static_cast<uint8_t>(i == 0 ? 255 : i);  // row 0: its column
  // One texel per pixel from texel 250 at the span's left end, sampled at
  // each pixel's centre: 250 ... 255, 0 (shown as 255), 1, 2.
  c.Span(0, 0, 9 * 16, 250 * 16, 259 * 16);
  FillTexturedSpans(c.texture, c.picture, Canvas::RowRange(0, 1), c.tables);
  std::vector<int> row;
  for (int x = 160; x < 169; ++x) row.push_back(c.At(x, 0));
  EXPECT_EQ(row, (std::vector<int>{250, 251, 252, 253, 254, 255, 255, 1, 2}));
}

TEST(FillTexturedSpans, RowsWithNoWidthAreSkipped) {
  Canvas c;
  c.texture.fill(3);
  c.Span(30, 100, 100, 0, 0);
  // Crossed ends, which give a width of -25 pixels.
  c.Span(31, 200, -200, 0, 0);
  c.Span(32, 17, 30, 0, 0);  // wider than zero, but inside one pixel
  FillTexturedSpans(c.texture, c.picture, Canvas::RowRange(30, 33), c.tables);
  EXPECT_EQ(c.CountNot(kBackground), 0);
}

TEST(FillTexturedSpans, AQuadReachingBelowTheScreenStopsAtRow198) {
  Canvas c;
  c.texture.fill(4);
  // The y values are rows -25 and 250, so the quad is cut at the top as well as the bottom. The x
  // values are columns 110 to 209, hence 100 pixels in each of the 199 rows.
  const ScreenCornerList screen{{{-800, -2000}, {800, -2000}, {800, 2400}, {-800, 2400}}};
  const QuadCornerList texture{{{0, 0}, {256, 0}, {256, 256}, {0, 256}}};
  c.Quad(screen, texture);
  EXPECT_EQ(c.At(160, 0), 4);
  EXPECT_EQ(c.At(160, 198), 4);
  EXPECT_EQ(c.At(160, 199), kBackground) << "row 199 is never drawn";
  EXPECT_EQ(c.CountNot(kBackground), 199 * 100);
}

TEST(FillTexturedSpans, ACounterClockwiseQuadDrawsNothing) {
  Canvas c;
  c.texture.fill(4);
  // The same square as in the next test with its corners listed the other way round, going down
  // the left side first.
  const ScreenCornerList screen{{{-800, -800}, {-800, 800}, {800, 800}, {800, -800}}};
  const QuadCornerList texture{{{0, 0}, {0, 256}, {256, 256}, {256, 0}}};
  c.Quad(screen, texture);
  EXPECT_EQ(c.CountNot(kBackground), 0);
}

TEST(FillTexturedSpans, TheRowHoldingTheLowestCornerIsNotDrawn) {
  Canvas c;
  c.texture.fill(6);
  const ScreenCornerList screen{{{-800, -800}, {800, -800}, {800, 800}, {-800, 800}}};
  const QuadCornerList texture{{{0, 0}, {256, 0}, {256, 256}, {0, 256}}};
  c.Quad(screen, texture);
  EXPECT_EQ(c.At(160, 50), 6);
  EXPECT_EQ(c.At(160, 149), 6);
  EXPECT_EQ(c.At(160, 150), kBackground);
  EXPECT_EQ(c.At(110, 100), 6);
  EXPECT_EQ(c.At(209, 100), 6);
  EXPECT_EQ(c.At(210, 100), kBackground);
  EXPECT_EQ(c.CountNot(kBackground), 100 * 100);
}

// The clip every filler shares: entries in 1/16 pixel from the centre, the
// screen's columns 0-319 lying at -2560 up to 2559.
TEST(ClipSpan, CutsTheSpanToTheScreenAndCountsWhatItCutOnTheLeft) {
  // pixels is the width before clipping, floor(xr / 16) - floor(xl / 16). skipped is minus the
  // pixels cut on the left, and offset is xl's remainder within its pixel, less 8. For xl = -3000
  // the floor is -188, 28 columns left of the screen, so skipped is -28; the remainder is 8, so
  // offset is 0.
  struct Case {
    const char* name;
    // 64 bits, because the far corner's span is 4,000,000,000 sixteenths wide, too much for 32.
    int64_t xl, xr;
    bool drawn;
    int64_t pixels;
    size_t column;
    int64_t count, skipped;
    int32_t offset;
  };
  const Case cases[] = {
      {"on the screen", -160, 160, true, 20, 150, 20, 0, -8},
      {"mid-pixel start", -152, 160, true, 20, 150, 20, 0, 0},
      {"left end off the screen", -3000, 0, true, 188, 0, 160, -28, 0},
      {"right end off the screen", 0, 3000, true, 187, 160, 160, 0, -8},
      {"right end on the edge", 0, 2560, true, 160, 160, 160, 0, -8},
      {"both ends off the screen", -3000, 3000, true, 375, 0, 320, -28, 0},
      {"wholly left of the screen", -4000, -2600, false, 87, 0, 0, 0, 0},
      {"wholly right of the screen", 2560, 3000, false, 27, 0, 0, 0, 0},
      {"within one pixel", 16, 31, false, 0, 0, 0, 0, 0},
      {"no width", 40, 40, false, 0, 0, 0, 0, 0},
      {"a far corner's entries", -2'000'000'000, 2'000'000'000, true, 250'000'000, 0, 320, -124'999'840, -8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClippedSpan span{};
    ASSERT_EQ(ClipSpan(c.xl, c.xr, span), c.drawn);
    // The width is checked for undrawn spans too; their zeros in the later columns of the table
    // are never compared.
    EXPECT_EQ(span.pixels, c.pixels);
    if (!c.drawn) continue;
    EXPECT_EQ(span.column, c.column);
    EXPECT_EQ(span.count, c.count);
    EXPECT_EQ(span.skipped, c.skipped);
    EXPECT_EQ(span.offset, c.offset);
    EXPECT_LE(span.column + static_cast<size_t>(span.count), 320u) << "never past the right edge";
  }
}

}  // namespace
}  // namespace ironbars::raster
