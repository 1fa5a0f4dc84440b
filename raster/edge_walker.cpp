#include "raster/edge_walker.h"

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
// it, held as the low 24 bits of a word.
struct Running {
  uint32_t bits;
  static Running Of(int16_t integer, uint8_t fraction) {
    return {(static_cast<uint32_t>(static_cast<uint16_t>(integer)) << 8 | fraction) & 0xFFFFFFu};
  }
  int16_t Integer() const { return static_cast<int16_t>(static_cast<uint16_t>(bits >> 8)); }
  // Subtracts the step, fraction byte first with its borrow taken from the
  // integer part, which wraps at 16 bits.
  void Subtract(const Step& step) { bits = (bits - static_cast<uint32_t>(step.Value24())) & 0xFFFFFFu; }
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

}  // namespace

bool NeedsWideWalk(const FaceCornerList& corners) {
  for (const FacePoint& c : corners) {
    if (c.x < INT16_MIN || c.x > INT16_MAX || c.y < INT16_MIN || c.y > INT16_MAX) return true;
  }
  return false;
}

void WalkEdge(EdgePoint start, EdgePoint end, const EdgeWalkKind& kind, EdgeTables& tables, bool wide) {
  int32_t dy = WrapSub(end.y, start.y);
  if (dy == 0) return;
  EdgeSide* side = &tables.right;
  if (dy < 0) {
    side = &tables.left;
    std::swap(start, end);
    dy = WrapSub(0, dy);
  }

  // Negated per-row slopes with 8 fraction bits (16 units of y per row).
  const int32_t sx = TruncatingDivide(SignFilledShift(WrapSub(start.x, end.x), 12), dy);
  // The same slope of x in full precision, for the wide walk.
  const int64_t wideSx = TruncatingDivide64(SignFilledShift64(int64_t{start.x} - end.x, 12), dy);
  const int32_t su = TruncatingDivide(SignFilledShift(start.u - end.u, 12), dy);
  const int32_t sv = TruncatingDivide(SignFilledShift(start.v - end.v, 12), dy);

  int16_t u = start.u;
  int16_t v = start.v;
  if (kind.subRow != EdgeWalkKind::SubRow::kNone) {
    // Where in its row the edge starts, -8..7 sixteenths from the row's middle.
    const int32_t f = (start.y & 0x0F) - 8;
    const bool rounded = kind.subRow == EdgeWalkKind::SubRow::kRounded;
    v = WrapAdd(v, SubRowCorrection(f, sv, rounded));
    u = WrapAdd(u, SubRowCorrection(f, su, rounded));
  }

  int32_t r0 = (start.y >> 4) + kCentreRow;
  const int32_t r1 = (end.y >> 4) + kCentreRow;
  int32_t n = dy >> 4;  // from the raw difference: can be one less than r1 - r0
  if (n == 0) return;

  const int32_t sz = TruncatingDivide(SignFilledShift(WrapSub(start.depth, end.depth), 8), n);

  if (r1 < 0 || r0 >= kScreenRows) return;
  if (r1 > kScreenRows) n -= r1 - kScreenRows;

  const Step stepX = StepOf(sx);
  const Step stepU = StepOf(su);
  const Step stepV = StepOf(sv);
  const Step stepZ = DepthStepOf(sz);
  int64_t x = start.x;
  int64_t depth = start.depth;
  if (r0 < 0) {
    x += wide ? (wideSx * r0) >> 8 : TopClipAdvance(stepX, r0);
    u = Low16(u + TopClipAdvance(stepU, r0));
    v = Low16(v + TopClipAdvance(stepV, r0));
    depth += TopClipAdvance(stepZ, r0);
    n += r0;
    r0 = 0;
    if (n <= 0) return;
  }

  const int16_t x16 = Low16(x);
  Running runX = Running::Of(x16, StartFraction(x16));
  // The wide walk: x times 256 with its fraction, in 64 bits.
  int64_t wideX = x * 256 + static_cast<int64_t>((x & 0x0F) << 4);
  Running runU = Running::Of(u, StartFraction(u));
  Running runV = Running::Of(v, StartFraction(v));
  Running runZ = Running::Of(Low16(depth), kind.depthFraction);
  for (int32_t k = 0; k <= n; ++k) {
    const auto row = static_cast<size_t>(r0 + k);
    side->x[row] = wide ? static_cast<int32_t>(wideX >> 8) : runX.Integer();
    side->depth[row] = runZ.Integer();
    if (kind.storesTexture) {
      side->u[row] = runU.Integer();
      side->v[row] = runV.Integer();
    }
    runX.Subtract(stepX);
    wideX -= wideSx;
    runU.Subtract(stepU);
    runV.Subtract(stepV);
    runZ.Subtract(stepZ);
  }
}

void WalkOpeningQuad(const ScreenCornerList& screen, const QuadCornerList& texture, EdgeTables& tables) {
  for (size_t i = 0; i < 4; ++i) {
    const size_t j = (i + 1) % 4;
    WalkEdge({screen[i].x, screen[i].y, texture[i].u, texture[i].v, 0},
             {screen[j].x, screen[j].y, texture[j].u, texture[j].v, 0}, kOpeningEdges, tables);
  }
}

void WalkTexturedQuad(const FaceCornerList& corners, const QuadCornerList& texture, const FaceDepthList& depths,
                      EdgeTables& tables) {
  const bool wide = NeedsWideWalk(corners);
  for (size_t i = 0; i < 4; ++i) {
    const size_t j = (i + 1) % 4;
    WalkEdge({corners[i].x, corners[i].y, texture[i].u, texture[i].v, depths[i]},
             {corners[j].x, corners[j].y, texture[j].u, texture[j].v, depths[j]}, kTexturedEdges, tables, wide);
  }
}

void WalkFlatQuad(const FaceCornerList& corners, const FaceDepthList& depths, EdgeTables& tables) {
  const bool wide = NeedsWideWalk(corners);
  for (size_t i = 0; i < 4; ++i) {
    const size_t j = (i + 1) % 4;
    WalkEdge({corners[i].x, corners[i].y, 0, 0, depths[i]}, {corners[j].x, corners[j].y, 0, 0, depths[j]}, kFlatEdges,
             tables, wide);
  }
}

}  // namespace ironbars::raster
