#include "raster/edge_walker.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ironbars::raster {
namespace {

constexpr int16_t kUntouched = 0x5A5A;

EdgeTables Sentinel() {
  EdgeTables t;
  for (EdgeSide* side : {&t.left, &t.right}) {
    side->x.fill(kUntouched);
    side->u.fill(kUntouched);
    side->v.fill(kUntouched);
    side->depth.fill(kUntouched);
  }
  return t;
}

template <typename T>
std::vector<int> Rows(const std::array<T, kTableRows>& table, int first, int last) {
  return std::vector<int>(table.begin() + first, table.begin() + last + 1);
}

template <typename T>
std::vector<int> WrittenRows(const std::array<T, kTableRows>& table) {
  std::vector<int> rows;
  for (int r = 0; r < kTableRows; ++r) {
    if (table[static_cast<size_t>(r)] != kUntouched) rows.push_back(r);
  }
  return rows;
}

// The worked edge: from (x -160, y -80, u 0) to (x 160, y 80, u 256).
constexpr EdgePoint kTop{-160, -80, 0, 0, 0};
constexpr EdgePoint kBottom{160, 80, 256, 0, 0};
const std::vector<int> kXEntries{-160, -129, -97, -65, -33, -1, 31, 63, 95, 127, 158};

TEST(WalkEdge, OpeningMemberRoundsItsSubRowCorrection) {
  EdgeTables t = Sentinel();
  WalkEdge(kTop, kBottom, kOpeningEdges, t);
  EXPECT_EQ(WrittenRows(t.right.x), (std::vector<int>{95, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105}));
  EXPECT_EQ(Rows(t.right.x, 95, 105), kXEntries);
  EXPECT_EQ(Rows(t.right.u, 95, 105), (std::vector<int>{1, 26, 52, 77, 103, 128, 154, 179, 205, 230, 256}));
  EXPECT_EQ(Rows(t.right.depth, 95, 105), std::vector<int>(11, 0));
  EXPECT_TRUE(WrittenRows(t.left.x).empty());
}

TEST(WalkEdge, TexturedMemberTruncatesItsSubRowCorrection) {
  EdgeTables t = Sentinel();
  WalkEdge(kTop, kBottom, kTexturedEdges, t);
  EXPECT_EQ(Rows(t.right.x, 95, 105), kXEntries);
  EXPECT_EQ(Rows(t.right.u, 95, 105), (std::vector<int>{0, 25, 51, 76, 102, 127, 153, 178, 204, 229, 255}));
}

TEST(WalkEdge, AnEdgeGivenEndFirstGoesToTheLeftWithIdenticalEntries) {
  EdgeTables t = Sentinel();
  WalkEdge(kBottom, kTop, kOpeningEdges, t);
  EXPECT_TRUE(WrittenRows(t.right.x).empty());
  EXPECT_EQ(Rows(t.left.x, 95, 105), kXEntries);
  EXPECT_EQ(Rows(t.left.u, 95, 105), (std::vector<int>{1, 26, 52, 77, 103, 128, 154, 179, 205, 230, 256}));
}

TEST(WalkEdge, FlatMemberLeavesTextureTablesAndStepsDepth) {
  EdgeTables t = Sentinel();
  WalkEdge({0, 0, 77, 77, 1000}, {0, 160, 99, 99, 2000}, kFlatEdges, t);
  EXPECT_TRUE(WrittenRows(t.right.u).empty());
  EXPECT_TRUE(WrittenRows(t.right.v).empty());
  // A step of 99.898 per row from 1000 (fraction 127/256): rows 100-110.
  EXPECT_EQ(t.right.depth[100], 1000);
  EXPECT_EQ(t.right.depth[101], 1100);
  EXPECT_EQ(t.right.depth[105], 1499);
  EXPECT_EQ(t.right.depth[110], 1999);
}

struct NothingCase {
  const char* name;
  EdgePoint start;
  EdgePoint end;
};

class WalkEdgeRecordsNothing : public ::testing::TestWithParam<NothingCase> {};

TEST_P(WalkEdgeRecordsNothing, ForThisEdge) {
  EdgeTables t = Sentinel();
  WalkEdge(GetParam().start, GetParam().end, kOpeningEdges, t);
  EXPECT_TRUE(WrittenRows(t.right.x).empty());
  EXPECT_TRUE(WrittenRows(t.left.x).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WalkEdgeRecordsNothing,
    ::testing::Values(NothingCase{"flat", {-100, 40, 0, 0, 0}, {100, 40, 0, 0, 0}},
                      NothingCase{"shorter_than_a_row", {0, 10, 0, 0, 0}, {50, 25, 0, 0, 0}},
                      NothingCase{"shorter_than_a_row_upward", {0, 25, 0, 0, 0}, {50, 10, 0, 0, 0}},
                      NothingCase{"above_the_screen", {0, -3000, 0, 0, 0}, {0, -1700, 0, 0, 0}},
                      NothingCase{"below_the_screen", {0, 1600, 0, 0, 0}, {0, 2000, 0, 0, 0}},
                      // Rows -5 to 0 with n = 5: the top clip leaves n + r0 = 0.
                      NothingCase{"ends_on_row_zero_after_the_top_clip", {0, -1680, 0, 0, 0}, {0, -1600, 0, 0, 0}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(WalkEdge, TopClipAdvancesTheStartToRowZero) {
  EdgeTables t = Sentinel();
  // Row -5 to row 3 (y -1680 to -1552): the negated slope of x is -4063
  // (15.87 per row); five rows of it move x from 0 to 79, and the walk then
  // starts with the fraction byte 15 * 16.
  WalkEdge({0, -1680, 0, 0, 0}, {128, -1552, 256, 0, 0}, kTexturedEdges, t);
  EXPECT_EQ(WrittenRows(t.right.x), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(Rows(t.right.x, 0, 3), (std::vector<int>{79, 95, 111, 127}));
}

TEST(WalkEdge, BottomClipStopsAtRow200) {
  EdgeTables t = Sentinel();
  WalkEdge({0, 95 * 16, 0, 0, 0}, {0, 130 * 16, 0, 0, 0}, kOpeningEdges, t);
  EXPECT_EQ(WrittenRows(t.right.x), (std::vector<int>{195, 196, 197, 198, 199, 200}));
}

TEST(WalkOpeningQuad, AClockwiseQuadFillsBothSidesAndRowsNoEdgeReachesKeepTheirEntries) {
  EdgeTables t = Sentinel();
  // A square 320 units (20 pixels) wide around the centre, clockwise on screen.
  const ScreenCornerList screen{{{-160, -160}, {160, -160}, {160, 160}, {-160, 160}}};
  const QuadCornerList texture{{{0, 0}, {512, 0}, {512, 512}, {0, 512}}};
  WalkOpeningQuad(screen, texture, t);
  for (int r = 90; r <= 110; ++r) {
    EXPECT_EQ(t.left.x[static_cast<size_t>(r)], -160) << r;
    EXPECT_EQ(t.right.x[static_cast<size_t>(r)], 160) << r;
  }
  EXPECT_EQ(t.left.x[89], kUntouched);
  EXPECT_EQ(t.right.x[111], kUntouched);
  EXPECT_EQ(t.left.u[100], 0);
  EXPECT_EQ(t.right.u[100], 512);
  // The left edge runs up from corner 3 to corner 0, so it is walked from
  // corner 0 (v 0, plus the rounded sub-row correction) down.
  EXPECT_EQ(t.left.v[90], 1);
  EXPECT_GT(t.left.v[110], 500);
}

// The wide walk, for model faces with a corner far beyond the screen: it
// records x in full, where the 16-bit walk would wrap, and draws nothing
// different for an edge that the 16-bit walk records faithfully.
TEST(WalkEdge, TheWideWalkRecordsCornersBeyondSixteenBits) {
  EdgeTables t = Sentinel();
  // From 200,000 sixteenths right of the centre at row 96 to the centre at
  // row 104: 25,000 sixteenths per row.
  WalkEdge({200'000, -64, 0, 0, 100}, {0, 64, 0, 0, 100}, kFlatEdges, t, true);
  EXPECT_EQ(WrittenRows(t.right.x), (std::vector<int>{96, 97, 98, 99, 100, 101, 102, 103, 104}));
  EXPECT_EQ(t.right.x[96], 200'000);
  EXPECT_EQ(t.right.x[100], 100'000);
  EXPECT_EQ(t.right.x[104], 0);
}

TEST(WalkEdge, TheWideWalkMatchesTheNarrowOneWithinRange) {
  for (const auto& [start, end] :
       std::vector<std::pair<EdgePoint, EdgePoint>>{{kTop, kBottom},
                                                    {{-3000, -1700, 16, 1088, 40}, {2900, 1900, 2048, 1648, 900}},
                                                    {{12'000, -3000, 5, 7, -20}, {-12'000, 600, 300, 90, 3000}}}) {
    for (const EdgeWalkKind& kind : {kTexturedEdges, kFlatEdges}) {
      EdgeTables narrow = Sentinel();
      EdgeTables wide = Sentinel();
      WalkEdge(start, end, kind, narrow, false);
      WalkEdge(start, end, kind, wide, true);
      EXPECT_EQ(narrow.right.x, wide.right.x);
      EXPECT_EQ(narrow.right.u, wide.right.u);
      EXPECT_EQ(narrow.right.depth, wide.right.depth);
    }
  }
}

// A window of rows: its rows hold what the whole walk leaves there (the
// values stepped on exactly past the rows before it, the clipped top's
// advance included), the rows outside it what they held.
TEST(WalkEdge, AWindowStoresItsRowsAsTheWholeWalkAndLeavesTheRest) {
  const std::vector<std::pair<EdgePoint, EdgePoint>> edges = {
      {kTop, kBottom},
      {{-3000, -1700, 16, 1088, 40}, {2900, 1900, 2048, 1648, 900}},                       // clipped above and below
      {{12'000, -3000, 5, 7, -20}, {-12'000, 600, 300, 90, 3000}},                         // steep members
      {{-2'000'000, -90, -32000, 32000, -900}, {1'900'000, 3000, 32000, -32000, 60'000}},  // wide, wrapping steps
  };
  const std::vector<TableRows> windows = {{0, 0}, {0, 45}, {19, 19}, {37, 120}, {99, 100}, {150, 200}, {200, 200}};
  for (size_t e = 0; e < edges.size(); ++e) {
    const auto& [start, end] = edges[e];
    const bool wide = e == 3;
    for (const EdgeWalkKind& kind : {kTexturedEdges, kFlatEdges}) {
      EdgeTables whole = Sentinel();
      WalkEdge(start, end, kind, whole, wide);
      for (const TableRows& window : windows) {
        EdgeTables part = Sentinel();
        WalkEdge(start, end, kind, part, wide, window);
        const EdgeTables untouched = Sentinel();
        for (size_t r = 0; r < static_cast<size_t>(kTableRows); ++r) {
          const bool inside = static_cast<int32_t>(r) >= window.first && static_cast<int32_t>(r) <= window.last;
          const EdgeTables& expected = inside ? whole : untouched;
          const std::string where = "edge " + std::to_string(e) + ", window " + std::to_string(window.first) + "-" +
                                    std::to_string(window.last) + ", row " + std::to_string(r);
          ASSERT_EQ(part.right.x[r], expected.right.x[r]) << where;
          ASSERT_EQ(part.right.u[r], expected.right.u[r]) << where;
          ASSERT_EQ(part.right.v[r], expected.right.v[r]) << where;
          ASSERT_EQ(part.right.depth[r], expected.right.depth[r]) << where;
        }
      }
    }
  }
}

TEST(WalkTexturedQuad, WalksWideOnlyForCornersBeyondSixteenBits) {
  EXPECT_FALSE(NeedsWideWalk({{{-32'767, 0}, {32'767, 0}, {0, 32'767}, {0, -32'768}}}));
  EXPECT_TRUE(NeedsWideWalk({{{-32'769, 0}, {0, 0}, {0, 16}, {0, 32}}}));
  EXPECT_TRUE(NeedsWideWalk({{{0, 0}, {0, 40'000}, {0, 16}, {0, 32}}}));
}

}  // namespace
}  // namespace ironbars::raster
