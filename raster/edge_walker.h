#pragma once
// The quad edge walker: each of a quad's four edges (0->1, 1->2, 2->3, 3->0)
// is walked row by row into the edge tables. Edges running down the screen
// belong to the right side, edges running up to the left, so a quad given
// counter-clockwise comes out with its sides exchanged and draws nothing.

#include "raster/quad.h"

namespace ironbars::raster {

// One end of an edge, with what the members carry.
struct EdgePoint {
  int32_t x;
  int32_t y;
  int16_t u;
  int16_t v;
  int32_t depth;
};

// What tells the three members apart.
struct EdgeWalkKind {
  enum class SubRow : uint8_t { kRounded, kTruncated, kNone };
  SubRow subRow;          // correction of u and v for where in its row the edge starts
  uint8_t depthFraction;  // the depth's starting fraction byte
  bool storesTexture;     // whether the u and v tables are written
};

inline constexpr EdgeWalkKind kOpeningEdges{EdgeWalkKind::SubRow::kRounded, 128, true};
inline constexpr EdgeWalkKind kTexturedEdges{EdgeWalkKind::SubRow::kTruncated, 128, true};
inline constexpr EdgeWalkKind kFlatEdges{EdgeWalkKind::SubRow::kNone, 127, false};

// The table rows a walk stores, first to last: the others keep what they
// hold, and the rows stored hold what a walk of every row would leave.
struct TableRows {
  int32_t first = 0;
  int32_t last = kTableRows - 1;
};

// `wide`: x is walked in full precision (a 32-bit integer part) rather than
// as the 16-bit integer part the tables' entries had; for quads with a
// corner beyond +-32,767, where the 16-bit walk would wrap.
void WalkEdge(EdgePoint start, EdgePoint end, const EdgeWalkKind& kind, EdgeTables& tables, bool wide = false,
              TableRows window = {});

// Whether any corner lies beyond the 16-bit range in x or y.
bool NeedsWideWalk(const FaceCornerList& corners);

// The opening scene's lettered quad: 16-bit corners, depth 0.
void WalkOpeningQuad(const ScreenCornerList& screen, const QuadCornerList& texture, EdgeTables& tables);
// The model scene's textured and flat faces.
void WalkTexturedQuad(const FaceCornerList& corners, const QuadCornerList& texture, const FaceDepthList& depths,
                      EdgeTables& tables, TableRows window = {});
void WalkFlatQuad(const FaceCornerList& corners, const FaceDepthList& depths, EdgeTables& tables,
                  TableRows window = {});

}  // namespace ironbars::raster
