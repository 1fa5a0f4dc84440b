#include "raster/edge_walker.h"

#include <algorithm>
#include <utility>

#include "raster/fixed_point.h"

namespace ironbars::raster {

namespace {

// A per-row step as 16.8 fixed point: the quotient's bits 8-23 (or 8-15 for
// depth, sign-extended) as the integer part, bits 0-7 as the fraction byte.
struct Step {
  int16_t integer;
  uint8_t fraction;
  int32_t Value24() const { return static_cast<int32_t>(integer) * 256 + fraction; }
};

Step StepOf(int32_t quotient) { return {Low16(quotient >> 8), static_cast<uint8_t>(quotient & 0xFF)}; }

Step DepthStepOf(int32_t quotient) {
  // Only the low 16 bits of the quotient are kept: an integer part of
  // -128..127, so a depth changing faster than that per row wraps.
  return {static_cast<int16_t>(static_cast<int8_t>(static_cast<uint8_t>((quotient >> 8) & 0xFF))),
          static_cast<uint8_t>(quotient & 0xFF)};
}

// A running value: a 16-bit integer part with an 8-bit fraction byte below
// it, held as bits 0-23 of a word. The bits above are left to wrap rather
// than cleared at every step: nothing reads them, and bits 0-23 of a
// difference modulo 2^32 are those of the difference modulo 2^24.
struct Running {
  uint32_t bits;
  static Running Of(int16_t integer, uint8_t fraction) {
    return {static_cast<uint32_t>(static_cast<uint16_t>(integer)) << 8 | fraction};
  }
  int16_t Integer() const { return static_cast<int16_t>(static_cast<uint16_t>(bits >> 8)); }
  // Subtracts the step, fraction byte first with its borrow taken from the
  // integer part, which wraps at 16 bits.
  void Subtract(const Step& step) { bits -= static_cast<uint32_t>(step.Value24()); }
  // `times` subtractions at once.
  void Subtract(const Step& step, int32_t times) {
    bits -= static_cast<uint32_t>(step.Value24()) * static_cast<uint32_t>(times);
  }
};

// (f * s) >> 16 truncated to 16 bits, rounded up by one when bit 15 of the
// product is set if asked.
int16_t SubRowCorrection(int32_t f, int32_t slope, bool rounded) {
  const int64_t product = static_cast<int64_t>(f) * slope;
  int64_t correction = product >> 16;
  if (rounded && (product & 0x8000) != 0) ++correction;
  return Low16(correction);
}

// The start moved down to row 0 by -r0 rows: ((I * 256 + F) * r0) >> 8.
int64_t TopClipAdvance(const Step& step, int32_t r0) { return (static_cast<int64_t>(step.Value24()) * r0) >> 8; }

uint8_t StartFraction(int16_t q) { return static_cast<uint8_t>((q & 0x0F) << 4); }

// The rows an edge writes once it runs down the screen, first to last, and
// how many rows above row 0 it started (0 or negative): every member's start
// is moved down by that many rows. Of them, only the rows from `from` to
// `to` are stored (the walk's window), the values stepped on to `from`.
struct EdgeRows {
  int32_t first;
  int32_t last;
  int32_t above;
  int32_t from;
  int32_t to;
  int32_t Skipped() const { return from - first; }
};

// The walks of the members down an edge's rows. Each slope is the member's
// negated per-row step with 8 fraction bits: its difference shifted by 12
// over the raw y difference dy (16 units of y per row); the depth's is per
// table row instead, shifted by 8 over n = dy >> 4.

// x walked as the 16-bit entries had it: the start and the per-row step
// kept to 16 bits, so a corner beyond +-32,767 wraps.
void WalkNarrowX(const EdgePoint& start, const EdgePoint& end, int32_t dy, const EdgeRows& rows, EdgeSide& side) {
  const Step step = StepOf(TruncatingDivide(SignFilledShift(WrapSub(start.x, end.x), 12), dy));
  const int16_t x = Low16(start.x + TopClipAdvance(step, rows.above));
  Running run = Running::Of(x, StartFraction(x));
  run.Subtract(step, rows.Skipped());
  for (int32_t r = rows.from; r <= rows.to; ++r) {
    side.x[static_cast<size_t>(r)] = run.Integer();
    run.Subtract(step);
  }
}

// x walked in full precision: x times 256 with its fraction, in 64 bits.
void WalkWideX(const EdgePoint& start, const EdgePoint& end, int32_t dy, const EdgeRows& rows, EdgeSide& side) {
  const int64_t step = TruncatingDivide64(SignFilledShift64(int64_t{start.x} - end.x, 12), dy);
  const int64_t x = start.x + ((step * rows.above) >> 8);
  int64_t run = x * 256 + static_cast<int64_t>((x & 0x0F) << 4) - step * rows.Skipped();
  for (int32_t r = rows.from; r <= rows.to; ++r) {
    side.x[static_cast<size_t>(r)] = static_cast<int32_t>(run >> 8);
    run -= step;
  }
}

// The depth and, for the textured kinds, u and v.
void WalkMembers(const EdgePoint& start, const EdgePoint& end, int32_t dy, int32_t n, const EdgeRows& rows,
                 const EdgeWalkKind& kind, EdgeSide& side) {
  const int32_t su = TruncatingDivide(SignFilledShift(start.u - end.u, 12), dy);
  const int32_t sv = TruncatingDivide(SignFilledShift(start.v - end.v, 12), dy);
  const int32_t sz = TruncatingDivide(SignFilledShift(WrapSub(start.depth, end.depth), 8), n);

  int16_t u = start.u;
  int16_t v = start.v;
  if (kind.subRow != EdgeWalkKind::SubRow::kNone) {
    // Where in its row the edge starts, -8..7 sixteenths from the row's middle.
    const int32_t f = (start.y & 0x0F) - 8;
    const bool rounded = kind.subRow == EdgeWalkKind::SubRow::kRounded;
    v = WrapAdd(v, SubRowCorrection(f, sv, rounded));
    u = WrapAdd(u, SubRowCorrection(f, su, rounded));
  }

  const Step stepU = StepOf(su);
  const Step stepV = StepOf(sv);
  const Step stepZ = DepthStepOf(sz);
  u = Low16(u + TopClipAdvance(stepU, rows.above));
  v = Low16(v + TopClipAdvance(stepV, rows.above));
  const int64_t depth = start.depth + TopClipAdvance(stepZ, rows.above);
  Running runU = Running::Of(u, StartFraction(u));
  Running runV = Running::Of(v, StartFraction(v));
  Running runZ = Running::Of(Low16(depth), kind.depthFraction);
  runU.Subtract(stepU, rows.Skipped());
  runV.Subtract(stepV, rows.Skipped());
  runZ.Subtract(stepZ, rows.Skipped());
  for (int32_t r = rows.from; r <= rows.to; ++r) {
    const auto row = static_cast<size_t>(r);
    side.depth[row] = runZ.Integer();
    if (kind.storesTexture) {
      side.u[row] = runU.Integer();
      side.v[row] = runV.Integer();
    }
    runU.Subtract(stepU);
    runV.Subtract(stepV);
    runZ.Subtract(stepZ);
  }
}

}  // namespace

bool NeedsWideWalk(const FaceCornerList& corners) {
  for (const FacePoint& c : corners) {
    if (c.x < INT16_MIN || c.x > INT16_MAX || c.y < INT16_MIN || c.y > INT16_MAX) return true;
  }
  return false;
}

void WalkEdge(EdgePoint start, EdgePoint end, const EdgeWalkKind& kind, EdgeTables& tables, bool wide,
              TableRows window) {
  int32_t dy = WrapSub(end.y, start.y);
  if (dy == 0) return;
  EdgeSide* side = &tables.right;
  if (dy < 0) {
    side = &tables.left;
    std::swap(start, end);
    dy = WrapSub(0, dy);
  }

  const int32_t r0 = RowOf(start.y);
  const int32_t r1 = RowOf(end.y);
  const int32_t n = dy >> 4;  // from the raw difference: can be one less than r1 - r0
  if (n == 0) return;
  if (r1 < 0 || r0 >= kScreenRows) return;
  int32_t count = n;  // rows written after the first
  if (r1 > kScreenRows) count -= r1 - kScreenRows;
  int32_t first = r0;
  if (r0 < 0) {
    // The start moves down to row 0; an edge that then reaches no further
    // than row 0 writes nothing.
    count += r0;
    first = 0;
    if (count <= 0) return;
  }
  const EdgeRows rows{first, first + count, r0 < 0 ? r0 : 0, std::max(first, window.first),
                      std::min(first + count, window.last)};
  if (rows.from > rows.to) return;

  if (wide) {
    WalkWideX(start, end, dy, rows, *side);
  } else {
    WalkNarrowX(start, end, dy, rows, *side);
  }
  WalkMembers(start, end, dy, n, rows, kind, *side);
}

void WalkOpeningQuad(const ScreenCornerList& screen, const QuadCornerList& texture, EdgeTables& tables) {
  for (size_t i = 0; i < 4; ++i) {
    const size_t j = (i + 1) % 4;
    WalkEdge({screen[i].x, screen[i].y, texture[i].u, texture[i].v, 0},
             {screen[j].x, screen[j].y, texture[j].u, texture[j].v, 0}, kOpeningEdges, tables);
  }
}

void WalkTexturedQuad(const FaceCornerList& corners, const QuadCornerList& texture, const FaceDepthList& depths,
                      EdgeTables& tables, TableRows window) {
  const bool wide = NeedsWideWalk(corners);
  for (size_t i = 0; i < 4; ++i) {
    const size_t j = (i + 1) % 4;
    WalkEdge({corners[i].x, corners[i].y, texture[i].u, texture[i].v, depths[i]},
             {corners[j].x, corners[j].y, texture[j].u, texture[j].v, depths[j]}, kTexturedEdges, tables, wide, window);
  }
}

void WalkFlatQuad(const FaceCornerList& corners, const FaceDepthList& depths, EdgeTables& tables, TableRows window) {
  const bool wide = NeedsWideWalk(corners);
  for (size_t i = 0; i < 4; ++i) {
    const size_t j = (i + 1) % 4;
    WalkEdge({corners[i].x, corners[i].y, 0, 0, depths[i]}, {corners[j].x, corners[j].y, 0, 0, depths[j]}, kFlatEdges,
             tables, wide, window);
  }
}

}  // namespace ironbars::raster
