// The fast span loops against the plain reference loops: every span of the
// table, and quads from a seeded generator, must leave the same pixels and
// depths byte for byte, over a frame and depth buffer full of noise so that
// both outcomes of the depth test and texel 0 occur throughout.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "raster/depth_bands.h"
#include "raster/depth_span_filler.h"
#include "raster/edge_walker.h"
#include "raster/span_filler.h"
#include "raster/textured_row.h"

namespace ironbars::raster {
namespace {

using platform::kBlockBytes;

// One row's edge entries.
struct SpanCase {
  std::string name;
  int row;
  int32_t xl, xr;
  int16_t zl, zr;
  int16_t ul, ur;
  int16_t vl, vr;
};

// Columns as x: (column - 160) * 16, the left entry in its pixel's middle.
constexpr int32_t X(int column) { return (column - kCentreColumn) * 16; }

// clang-format off
const std::vector<SpanCase> kSpans = {
    // Lengths around the lane count, and on the screen's edges.
    {"one pixel", 50, X(100), X(101), 500, 500, 0, 16, 0, 0},
    {"31 pixels", 50, X(7), X(38), 500, 900, 0, 31 * 16, 0, 0},
    {"32 pixels", 50, X(7), X(39), 900, 500, 0, 32 * 16, 0, 0},
    {"15 pixels", 50, X(7), X(22), 900, 500, 0, 15 * 16, 0, 0},
    {"16 pixels", 50, X(7), X(23), 500, 900, 0, 16 * 16, 0, 0},
    {"33 pixels", 50, X(7), X(40), 500, 1000, 16, 48 * 16, 32, 64},
    {"65 pixels", 51, X(200), X(265), 300, 9000, 0, 4000, 4000, 0},
    // Runs ending inside a 16-pixel group, in its first or second eight
    // lanes, and around the length below which runs go pixel by pixel.
    {"7 pixels", 54, X(7), X(14), 500, 900, 0, 7 * 16, 0, 0},
    {"8 pixels", 54, X(7), X(15), 900, 500, 0, 8 * 16, 0, 0},
    {"9 pixels", 54, X(7), X(16), 500, 900, 0, 9 * 16, 0, 0},
    {"17 pixels", 54, X(7), X(24), 900, 500, 16, 17 * 16, 32, 64},
    {"24 pixels", 54, X(7), X(31), 500, 900, 0, 24 * 16, 0, 0},
    {"25 pixels", 54, X(7), X(32), 500, 900, 0, 25 * 16, 0, 0},
    {"47 pixels", 54, X(7), X(54), 900, 500, 0, 47 * 16, 900, 0},
    {"whole row", 52, X(0), X(320), 100, 200, 0, 255 * 16, 0, 255 * 16},
    {"a row's first 17 sixteenths", 53, X(0) + 1, X(0) + 17, 7, 7, 0, 16, 0, 0},
    // Clipping: the depth and texture positions advance over the pixels cut off.
    {"clipped left", 60, X(-37) + 5, X(90), 2000, 100, 8, 3000, 100, 900},
    {"clipped right", 61, X(250) - 3, X(500), 100, 2000, 3000, 8, 0, 2000},
    {"clipped both sides", 62, X(-1000), X(1400), 30000, -30000, -2000, 2000, 2000, -2000},
    {"far beyond both sides", 63, -2'000'000'000, 2'000'000'000, 10, 20000, 5, 4000, 0, 16},
    {"ends on column 319", 64, X(300), X(320), 50, 60, 0, 300, 0, 0},
    {"ends past the edge by one", 65, X(300), X(321), 50, 60, 0, 300, 0, 0},
    // Texture positions wrapping past texel 255 both ways, steep and shallow.
    {"u wraps up", 70, X(10), X(120), 40, 40, 250 * 16, 300 * 16, 0, 0},
    {"u wraps down", 71, X(10), X(120), 40, 40, 5 * 16, -60 * 16, 3, 3},
    {"v wraps up", 72, X(40), X(200), 40, 40, 0, 0, 240 * 16, 270 * 16},
    {"v wraps down", 73, X(40), X(200), 40, 40, 0, 0, 3 * 16, -40 * 16},
    {"both wrap many times", 74, X(0), X(320), 40, 40, -32000, 32000, 32000, -32000},
    {"texture steps past 16 bits", 75, X(150), X(152), 40, 40, -32768, 32767, 32767, -32768},
    // Depth steps at their limits: held at +-127.99 a pixel, and wrapping
    // through 0 and 0xFFFF.
    {"steepest depth rise", 80, X(100), X(101), 0, 30000, 0, 0, 0, 0},
    {"steepest depth fall", 81, X(100), X(103), 30000, -30000, 0, 0, 0, 0},
    {"depth difference wraps 16 bits", 82, X(20), X(300), -32768, 32767, 0, 0, 0, 0},
    {"depth runs through 0xFFFF", 83, X(0), X(320), -200, -1, 0, 0, 0, 0},
    {"depth runs below 0", 84, X(0), X(320), 100, -100, 0, 0, 0, 0},
    {"smallest depth step", 85, X(0), X(320), 1000, 1001, 0, 0, 0, 0},
    // Steps whose fraction byte carries into the whole part in most lanes.
    {"depth step just under one a pixel", 86, X(0), X(320), 0, 319, 0, 0, 0, 0},
    {"depth step just over minus one a pixel", 87, X(0), X(320), 319, 0, 0, 0, 0, 0},
    {"steep depth over a whole row", 88, X(0), X(320), 0, 32767, 0, 0, 0, 0},
    // The flat span's extra pixel: column 0 of the next row, or past the
    // picture on row 199; the depth buffer's halves and the second half's
    // wrap on row 102 at column 128.
    {"row 99 to the edge", 99, X(250), X(330), 10, 10000, 0, 900, 0, 900},
    {"row 100 from the edge", 100, X(-20), X(60), 10, 10000, 0, 900, 0, 900},
    {"row 102 across its half's wrap", 102, X(100), X(160), 4000, 3000, 0, 900, 0, 900},
    {"row 102 ending at its half's wrap", 102, X(96), X(128), 4000, 3000, 0, 900, 0, 900},
    {"row 102 starting at its half's wrap", 102, X(128), X(170), 4000, 3000, 0, 900, 0, 900},
    {"row 102, a short run before its half's wrap", 102, X(120), X(200), 4000, 3000, 0, 900, 0, 900},
    {"row 102, a short run after its half's wrap", 102, X(100), X(135), 4000, 3000, 0, 900, 0, 900},
    {"row 102, a group and 5 pixels before its half's wrap", 102, X(107), X(170), 4000, 3000, 0, 900, 0, 900},
    {"row 102, 16 pixels before its half's wrap", 102, X(112), X(170), 4000, 3000, 0, 900, 0, 900},
    {"row 102, a group and 9 pixels after its half's wrap", 102, X(100), X(153), 4000, 3000, 0, 900, 0, 900},
    {"row 102 whole", 102, X(0), X(320), 1, 20000, 100, 3000, 0, 900},
    {"row 199 to the edge", 199, X(280), X(400), 5, 5000, 0, 1000, 0, 0},
    {"row 198 to the edge", 198, X(280), X(400), 5, 5000, 0, 1000, 0, 0},
    // Spans without a pixel on the screen, or without a pixel at all.
    {"left of the screen", 120, X(-100), X(-1), 5, 5, 0, 0, 0, 0},
    {"right of the screen", 121, X(320), X(400), 5, 5, 0, 0, 0, 0},
    {"no width", 122, X(40), X(40), 5, 5, 0, 0, 0, 0},
    {"reversed", 123, X(60), X(40), 5, 5, 0, 0, 0, 0},
};
// clang-format on

// A frame, a depth buffer and a texture full of seeded noise: depths spread
// over the whole range and small ones near the spans' own, a texture with
// many zeros.
struct Buffers {
  explicit Buffers(uint32_t seed) : frame(kBlockBytes), depth(kDepthBufferBytes), texture(kTextureBytes) {
    std::mt19937 random(seed);  // 32-bit results
    for (uint8_t& b : frame) b = static_cast<uint8_t>(random());
    for (size_t i = 0; i < depth.size(); i += 2) {
      const auto r = static_cast<uint32_t>(random());
      const auto z = static_cast<uint16_t>((r & 1) != 0 ? r >> 16 : (r >> 16) % 12'000);
      depth[i] = static_cast<uint8_t>(z & 0xFF);
      depth[i + 1] = static_cast<uint8_t>(z >> 8);
    }
    for (uint8_t& b : texture) {
      const auto r = static_cast<uint32_t>(random());
      b = (r & 3) == 0 ? 0 : static_cast<uint8_t>(r >> 8);
    }
  }
  std::span<uint8_t, kBlockBytes> Frame() { return std::span<uint8_t, kBlockBytes>(frame); }
  std::span<uint8_t, kDepthBufferBytes> Depth() { return std::span<uint8_t, kDepthBufferBytes>(depth); }
  std::span<const uint8_t, kTextureBytes> Texture() const { return std::span<const uint8_t, kTextureBytes>(texture); }
  std::vector<uint8_t> frame;
  std::vector<uint8_t> depth;
  std::vector<uint8_t> texture;
};

// Corners whose y range is the one row `row`.
FaceCornerList RowCorners(int row) {
  const int32_t y0 = (row - kCentreRow) * 16;
  return {{{0, y0}, {0, y0}, {0, y0 + 16}, {0, y0 + 16}}};
}

void SetRow(EdgeTables& tables, const SpanCase& c) {
  const auto r = static_cast<size_t>(c.row);
  tables.left.x[r] = c.xl;
  tables.right.x[r] = c.xr;
  tables.left.depth[r] = c.zl;
  tables.right.depth[r] = c.zr;
  tables.left.u[r] = c.ul;
  tables.right.u[r] = c.ur;
  tables.left.v[r] = c.vl;
  tables.right.v[r] = c.vr;
}

// The three fillers, by the loops they run.
enum class Filler : uint8_t { kTexturedDepth, kFlatDepth, kOpening };

void Fill(Filler filler, Buffers& b, const FaceCornerList& corners, const EdgeTables& tables, PixelLoops loops) {
  switch (filler) {
    case Filler::kTexturedDepth:
      FillTexturedDepthSpans(b.Texture(), b.Frame(), b.Depth(), corners, tables, loops);
      return;
    case Filler::kFlatDepth:
      FillFlatDepthSpans(b.Frame(), b.Depth(), corners, tables, 0xA5, loops);
      return;
    case Filler::kOpening: {
      ScreenCornerList screen{};
      for (size_t i = 0; i < 4; ++i) {
        screen[i] = {static_cast<int16_t>(corners[i].x), static_cast<int16_t>(corners[i].y)};
      }
      FillTexturedSpans(b.Texture(), b.Frame().first<kPictureBytes>(), screen, tables, loops);
      return;
    }
  }
}

// Both loops from the same noise and tables; true when they agree.
::testing::AssertionResult SameFromBoth(Filler filler, const FaceCornerList& corners, const EdgeTables& tables) {
  static const Buffers noise(18);
  Buffers reference = noise;
  Buffers fast = noise;
  Fill(filler, reference, corners, tables, PixelLoops::kReference);
  Fill(filler, fast, corners, tables, PixelLoops::kFast);
  for (size_t i = 0; i < kBlockBytes; ++i) {
    if (reference.frame[i] != fast.frame[i]) {
      return ::testing::AssertionFailure()
             << "pixel at offset " << i << ": reference " << int{reference.frame[i]} << ", fast " << int{fast.frame[i]};
    }
  }
  for (size_t i = 0; i < kDepthBufferBytes; ++i) {
    if (reference.depth[i] != fast.depth[i]) {
      return ::testing::AssertionFailure() << "depth byte at offset " << i;
    }
  }
  return ::testing::AssertionSuccess();
}

class LoopsAgree : public ::testing::TestWithParam<Filler> {};

TEST_P(LoopsAgree, OnEverySpanOfTheTable) {
  for (const SpanCase& c : kSpans) {
    EdgeTables tables;
    SetRow(tables, c);
    EXPECT_TRUE(SameFromBoth(GetParam(), RowCorners(c.row), tables)) << c.name;
  }
}

// Spans whose groups lie wholly behind the depth buffer's entries in
// places: the groups after a rejected one must still take their own
// texels and depths. Row 50 from column 7, 100 pixels; 16-pixel groups at
// columns 7, 23, 39, ..., 103.
TEST_P(LoopsAgree, WhereWholeGroupsAreBehindTheDepthBuffer) {
  struct Behind {
    std::string name;
    int from, to;  // columns whose entries are 0, nearer than any depth
  };
  const std::vector<Behind> cases = {{"the first group", 7, 39},         {"a middle group", 39, 71},
                                     {"all but the last pixel", 7, 106}, {"all", 0, 320},
                                     {"one 16-pixel group", 23, 39},     {"a group's first eight", 55, 63},
                                     {"a group's last eight", 63, 71},   {"the last group's pixels", 103, 107}};
  EdgeTables tables;
  SetRow(tables, {"", 50, X(7), X(107), 500, 900, 16, 3000, 900, 40});
  const Buffers noise(21);
  for (const Behind& c : cases) {
    Buffers reference = noise;
    for (int column = 0; column < 320; ++column) {
      const uint16_t z = column >= c.from && column < c.to ? 0 : 0xFFFF;
      const size_t at = DepthOffset(50, column);
      reference.depth[at] = static_cast<uint8_t>(z & 0xFF);
      reference.depth[at + 1] = static_cast<uint8_t>(z >> 8);
    }
    Buffers fast = reference;
    Fill(GetParam(), reference, RowCorners(50), tables, PixelLoops::kReference);
    Fill(GetParam(), fast, RowCorners(50), tables, PixelLoops::kFast);
    EXPECT_TRUE(reference.frame == fast.frame) << c.name << ": pixels";
    EXPECT_TRUE(reference.depth == fast.depth) << c.name << ": depths";
  }
}

// Quad `quad` of a seeded run: corners mostly around the screen, every
// tenth far beyond it; arbitrary depths and texture coordinates; both
// windings.
struct RandomQuad {
  FaceCornerList corners{};
  QuadCornerList uv{};
  FaceDepthList depths{};
};
RandomQuad NextRandomQuad(std::mt19937& random, int quad) {
  const auto coordinate = [&](int32_t reach) {
    return static_cast<int32_t>(random() % (2 * static_cast<uint32_t>(reach) + 1)) - reach;
  };
  const int32_t reach = quad % 10 == 0 ? 1'000'000 : 4'000;
  RandomQuad q;
  for (size_t i = 0; i < 4; ++i) {
    q.corners[i] = {coordinate(reach), coordinate(reach * 3 / 5)};
    q.uv[i] = {static_cast<int16_t>(random()), static_cast<int16_t>(random())};
    q.depths[i] = coordinate(600'000);
  }
  return q;
}

TEST_P(LoopsAgree, OnSeededRandomQuads) {
  std::mt19937 random(18);
  for (int quad = 0; quad < 400; ++quad) {
    auto [corners, uv, depths] = NextRandomQuad(random, quad);
    EdgeTables tables;
    ScreenCornerList screen{};
    switch (GetParam()) {
      case Filler::kTexturedDepth:
        WalkTexturedQuad(corners, uv, depths, tables);
        break;
      case Filler::kFlatDepth:
        WalkFlatQuad(corners, depths, tables);
        break;
      case Filler::kOpening:
        for (size_t i = 0; i < 4; ++i) {
          corners[i] = {static_cast<int16_t>(corners[i].x), static_cast<int16_t>(corners[i].y)};
          screen[i] = {static_cast<int16_t>(corners[i].x), static_cast<int16_t>(corners[i].y)};
        }
        WalkOpeningQuad(screen, uv, tables);
        break;
    }
    ASSERT_TRUE(SameFromBoth(GetParam(), corners, tables)) << "quad " << quad;
  }
}

// The fast loops' texel groups against the position stepped pixel by
// pixel: starts and steps at the 16-bit limits, where a group's positions
// wrap inside it, and texels that tell every offset apart (texel (u, v) is
// u + 7v, modulo 256); groups read whole and half (the first eight lanes),
// from the row's first pixel and from one moved to.
TEST(TexelGroups, GroupsReadTheTexelsOfTheSteppedPosition) {
  std::vector<uint8_t> texture(kTextureBytes);
  for (size_t i = 0; i < texture.size(); ++i) texture[i] = static_cast<uint8_t>(i % 256 + 7 * (i / 256));
  const std::span<const uint8_t, kTextureBytes> t(texture);
  struct Start {
    uint16_t column, line;
    int16_t du, dv;
  };
  const std::array<Start, 6> starts{{{0, 0, 0, 0},
                                     {0x00FF, 0xFF00, 1, -1},
                                     {0xFFFF, 0xFFFF, -32768, 32767},
                                     {0x8000, 0x7FFF, 32767, -32768},
                                     {0x1234, 0xFEDC, 2100, -3300},
                                     {0xFF80, 0x0080, -256, 256}}};
  for (const Start& s : starts) {
    TexturedRow row{};
    row.du = s.du;
    row.dv = s.dv;
    row.column = s.column;
    row.line = s.line;
    for (const size_t from : {size_t{0}, size_t{5}}) {
      TexelGroups groups(t, row);
      if (from > 0) groups.MoveTo(row, from);
      TexturedRow stepped = row;
      for (size_t i = 0; i < from; ++i) StepTexture(stepped);
      for (size_t g = 0; g < 3; ++g) {
        const size_t count = g == 1 ? kGroupPixels / 2 : kGroupPixels;
        const U8x16 group = groups.Next(count);
        for (size_t k = 0; k < kGroupPixels; ++k) {
          if (k < count) {
            ASSERT_EQ(group[k], Texel(t, stepped.column, stepped.line))
                << "start " << s.column << "," << s.line << " step " << s.du << "," << s.dv << ", pixel "
                << from + g * kGroupPixels + k;
          }
          StepTexture(stepped);
        }
      }
    }
  }
}

// Which band owns each byte of the frame block and of the depth buffer: the
// band of the pixel's row (the last band also what lies past the picture),
// a depth entry going with its pixel; kNone for the entries no pixel has.
constexpr size_t kNone = SIZE_MAX;
struct Owners {
  explicit Owners(size_t count) : pixel(kBlockBytes, kNone), depth(kDepthBufferBytes, kNone) {
    for (size_t b = 0; b < count; ++b) {
      const ByteRange bytes = PixelBytesOf(BandOfRows(b, count));
      for (size_t p = bytes.first; p < bytes.end; ++p) pixel[p] = b;
    }
    for (size_t at = 0; at < kDepthBufferBytes; ++at) {
      const size_t entry = (at % kBlockBytes) / 2;
      if (at < kBlockBytes) {
        if (entry <= 32'000) depth[at] = pixel[entry];  // entry 32,000: row 99's pixel at column 320
      } else if (const size_t p = entry >= 32'000 ? entry : entry + 32'768; p <= 64'000) {
        depth[at] = pixel[p];  // the second half wraps at 65,536 bytes
      }
    }
  }
  std::vector<size_t> pixel, depth;
};

// Takes into `together` the bytes of `own` that band `b` owns, and fails
// where the band changed a byte it does not own; `own` is left as `noise`
// again. Whole chunks the band left alone are passed over.
::testing::AssertionResult TakeOwned(size_t b, const std::vector<size_t>& owner, std::vector<uint8_t>& own,
                                     const std::vector<uint8_t>& noise, std::vector<uint8_t>& together) {
  constexpr size_t kChunk = 4096;
  for (size_t chunk = 0; chunk < own.size(); chunk += kChunk) {
    if (std::memcmp(own.data() + chunk, noise.data() + chunk, kChunk) == 0) continue;
    for (size_t i = chunk; i < chunk + kChunk; ++i) {
      if (owner[i] == b) {
        together[i] = own[i];
      } else if (own[i] != noise[i]) {
        return ::testing::AssertionFailure() << "band " << b << " wrote byte " << i << " of another";
      }
      own[i] = noise[i];
    }
  }
  return ::testing::AssertionSuccess();
}

// Tables whose every entry is noise but for rows `rows` of `tables`: what a
// band that is given only the rows its fillers read works on.
EdgeTables OnlyRows(const EdgeTables& tables, TableRows rows) {
  static const EdgeTables noise = [] {
    std::mt19937 random(21);
    EdgeTables t;
    for (EdgeSide* side : {&t.left, &t.right}) {
      for (size_t r = 0; r < static_cast<size_t>(kTableRows); ++r) {
        side->x[r] = static_cast<int32_t>(random() % 700) - 190;
        side->u[r] = static_cast<int16_t>(random());
        side->v[r] = static_cast<int16_t>(random());
        side->depth[r] = static_cast<int16_t>(random());
      }
    }
    return t;
  }();
  EdgeTables only = noise;
  for (const auto& [from, to] : {std::pair{&tables.left, &only.left}, std::pair{&tables.right, &only.right}}) {
    for (auto r = static_cast<size_t>(rows.first); r <= static_cast<size_t>(rows.last); ++r) {
      to->x[r] = from->x[r];
      to->u[r] = from->u[r];
      to->v[r] = from->v[r];
      to->depth[r] = from->depth[r];
    }
  }
  return only;
}

// Each band filled alone, from tables that hold only the rows RowsRead
// gives it, touches only what it owns, and what the bands own put together
// is the whole picture's fill.
::testing::AssertionResult SameInBands(Filler filler, const FaceCornerList& corners, const EdgeTables& tables,
                                       size_t count) {
  static const Buffers noise(19);
  static const std::array<Owners, 4> owners = {Owners(1), Owners(2), Owners(7), Owners(200)};
  const Owners& owner = owners[count == 1 ? 0 : count == 2 ? 1 : count == 7 ? 2 : 3];
  Buffers whole = noise;
  Fill(filler, whole, corners, tables, PixelLoops::kReference);
  Buffers together = noise;
  Buffers own = noise;
  for (size_t b = 0; b < count; ++b) {
    const RowBand band = BandOfRows(b, count);
    const EdgeTables given = OnlyRows(tables, RowsRead(band));
    if (filler == Filler::kTexturedDepth) {
      FillTexturedDepthSpans(own.Texture(), own.Frame(), own.Depth(), corners, given, PixelLoops::kFast, band);
    } else {
      FillFlatDepthSpans(own.Frame(), own.Depth(), corners, given, 0xA5, PixelLoops::kFast, band);
    }
    if (auto taken = TakeOwned(b, owner.pixel, own.frame, noise.frame, together.frame); !taken) return taken;
    if (auto taken = TakeOwned(b, owner.depth, own.depth, noise.depth, together.depth); !taken) return taken;
  }
  if (together.frame != whole.frame) return ::testing::AssertionFailure() << count << " bands: other pixels";
  if (together.depth != whole.depth) return ::testing::AssertionFailure() << count << " bands: other depths";
  return ::testing::AssertionSuccess();
}

class BandsAgree : public ::testing::TestWithParam<Filler> {};

// 2 bands meet between rows 99 and 100, where the depth buffer's halves
// do; 7 bands on rows of no round number; 200 bands of one row each put a
// band's edge under every span of the table.
constexpr std::array<size_t, 4> kBandCounts = {1, 2, 7, 200};

TEST_P(BandsAgree, OnEverySpanOfTheTable) {
  for (const SpanCase& c : kSpans) {
    EdgeTables tables;
    SetRow(tables, c);
    for (const size_t count : kBandCounts)
      EXPECT_TRUE(SameInBands(GetParam(), RowCorners(c.row), tables, count)) << c.name;
  }
}

TEST_P(BandsAgree, OnSeededRandomQuads) {
  std::mt19937 random(20);
  for (int quad = 0; quad < 60; ++quad) {
    const auto [corners, uv, depths] = NextRandomQuad(random, quad);
    EdgeTables tables;
    if (GetParam() == Filler::kTexturedDepth) {
      WalkTexturedQuad(corners, uv, depths, tables);
    } else {
      WalkFlatQuad(corners, depths, tables);
    }
    for (const size_t count : kBandCounts)
      ASSERT_TRUE(SameInBands(GetParam(), corners, tables, count)) << "quad " << quad;
  }
}

INSTANTIATE_TEST_SUITE_P(DepthFillers, BandsAgree, ::testing::Values(Filler::kTexturedDepth, Filler::kFlatDepth),
                         [](const ::testing::TestParamInfo<Filler>& param) {
                           return std::string(param.param == Filler::kTexturedDepth ? "TexturedDepth" : "FlatDepth");
                         });

INSTANTIATE_TEST_SUITE_P(Fillers, LoopsAgree,
                         ::testing::Values(Filler::kTexturedDepth, Filler::kFlatDepth, Filler::kOpening),
                         [](const ::testing::TestParamInfo<Filler>& param) {
                           switch (param.param) {
                             case Filler::kTexturedDepth:
                               return std::string("TexturedDepth");
                             case Filler::kFlatDepth:
                               return std::string("FlatDepth");
                             case Filler::kOpening:
                               break;
                           }
                           return std::string("Opening");
                         });

}  // namespace
}  // namespace ironbars::raster
