/*
 * Checks the two vertex transforms alone, then the whole figure and gate as PoseFigure builds
 * them. PoseFigure reads the angles and positions in ModelState's pose, puts body parts into
 * FigureVertices and ends with WorldVertices. The state also carries results from one call to the
 * next, so several tests call PoseFigure repeatedly on the same object and overwrite slots to see
 * which ones are computed again.
 */
#include "scenes/model/skeleton.h"

#include <gtest/gtest.h>

namespace ironbars::scenes::model {
namespace {

// Rotates about the vertical axis, 512 steps to a full turn, and then adds the pivot. At 128 steps
// x takes the old z and z the negated old x: (7, -3, -11) with pivot (1, 2, 3) gives (-11 + 1, -3
// + 2, -7 + 3) = (-10, -1, -4).
ModelVertex Turn(ModelVertex v, int16_t angle, ModelVertex pivot = {0, 0, 0}) {
  ModelVertex out{};
  TurnVertices(std::span<const ModelVertex>(&v, 1), angle, pivot, std::span<ModelVertex>(&out, 1));
  return out;
}
// Leaves x alone apart from the pivot and measures y downwards from it, so parts hang: at angle 0,
// y = 13 under a pivot at 41 lands at 41 - 13 = 28. A positive angle carries the hanging end
// towards +z.
ModelVertex Swing(ModelVertex v, int16_t angle, ModelVertex pivot = {0, 0, 0}) {
  ModelVertex out{};
  SwingVertices(std::span<const ModelVertex>(&v, 1), angle, pivot, std::span<ModelVertex>(&out, 1));
  return out;
}

struct TransformCase {
  const char* name;
  bool swing;
  ModelVertex in;
  int16_t angle;
  ModelVertex pivot;
  ModelVertex out;
};

class Transforms : public ::testing::TestWithParam<TransformCase> {};

TEST_P(Transforms, PlaceTheVertex) {
  const TransformCase& c = GetParam();
  EXPECT_EQ(c.swing ? Swing(c.in, c.angle, c.pivot) : Turn(c.in, c.angle, c.pivot), c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Worked, Transforms,
    ::testing::Values(TransformCase{"TurnZero", false, {7, -3, -11}, 0, {1, 2, 3}, {8, -1, -8}},
                      TransformCase{"TurnHalf", false, {7, -3, -11}, 256, {1, 2, 3}, {-6, -1, 14}},
                      TransformCase{"TurnQuarter", false, {7, -3, -11}, 128, {1, 2, 3}, {-10, -1, -4}},
                      TransformCase{"SwingZero", true, {7, 13, -11}, 0, {1, 41, 3}, {8, 28, -8}},
                      TransformCase{"ThighForward", true, {13, 13, 6}, 39, {0, 41, 0}, {13, 32, 10}},
                      TransformCase{"ThighBack", true, {13, 13, 6}, -39, {0, 41, 0}, {13, 27, -1}},
                      TransformCase{"ThighBackThird", true, {13, 13, -6}, -39, {0, 41, 0}, {13, 32, -12}},
                      TransformCase{"ShinBack", true, {13, 19, 6}, -39, {0, 29, 0}, {13, 10, -4}},
                      TransformCase{"GateClosed", false, {50, 77, 2}, 256, {30, 0, -44}, {-20, 77, -46}},
                      TransformCase{"GateOpen", false, {50, 77, 2}, 377, {30, 0, -44}, {23, 77, 5}},
                      TransformCase{"MinusOneIs511", false, {50, 77, 2}, -1, {0, 0, 0}, Turn({50, 77, 2}, 511)}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(PoseFigure, TheClosedGateSpansTheCorridor) {
  ModelState s;
  PoseFigure(s);
  int32_t least = INT32_MAX;
  int32_t most = INT32_MIN;
  for (size_t i = kGateFirstVertex; i < kGateFirstVertex + kGateVertexCount; ++i) {
    least = std::min(least, s.WorldVertices[i].x);
    most = std::max(most, s.WorldVertices[i].x);
  }
  EXPECT_EQ(least, -26);
  EXPECT_EQ(most, 26);
}

TEST(PoseFigure, HangsTheShinsFromKneesAt28WithAllAnglesZero) {
  ModelState s;
  s.pose.FigureTurn = 0;
  s.pose.FigurePositionX = {0, 0};
  s.pose.FigurePositionY = 0;
  s.pose.FigurePositionZ = {0, 0};
  PoseFigure(s);
  for (size_t slot : {kThighPlusXSlot, kThighMinusXSlot}) EXPECT_EQ(s.FigureVertices[slot].y, 28);
  // The knees are at 28, and a shin vertex 19 below its knee ends at 28 - 19 = 9.
  for (size_t slot = kShinPlusXSlot; slot < kShinPlusXSlot + 8; ++slot) EXPECT_EQ(s.FigureVertices[slot].y, 9);
}

TEST(PoseFigure, AtItsInitialTurnTheFigureFacesWorldPlusX) {
  ModelState s;
  PoseFigure(s);
  // The eyes stand in front of the face (+z in figure space): at turn 128
  // they lie at larger world x than the back of the head.
  const ModelVertex eye = s.WorldVertices[kFigureFirstVertex + 9];
  const ModelVertex back = s.WorldVertices[kFigureFirstVertex + 2];
  EXPECT_GT(eye.x, back.x);
  // A quarter turn puts figure-space z onto world x, so the 5 is how far the eye lies in front of
  // the figure's axis, which stands at x = -110.
  EXPECT_EQ(eye.x, -110 + 5);
}

// The comparison is on the stored angle value, not on the pose it stands for. Code that writes
// into a part's slots directly keeps its values until that angle changes.
TEST(PoseFigure, RecomputesAPartOnlyWhenItsAngleChanged) {
  ModelState s;
  PoseFigure(s);
  // A part's slots are not touched while its angle stands: mark them.
  s.FigureVertices[kThighPlusXSlot] = {1, 2, 3};
  PoseFigure(s);
  EXPECT_EQ(s.FigureVertices[kThighPlusXSlot], (ModelVertex{1, 2, 3}));
  // 511 and -1 are the same pose but a different value: recomputed.
  s.pose.ThighAnglePlusX = 511;
  PoseFigure(s);
  const ModelVertex at511 = s.FigureVertices[kThighPlusXSlot];
  // Overwritten again so that the match below can only come from a new computation, not from the
  // result for 511 still lying there.
  s.FigureVertices[kThighPlusXSlot] = {1, 2, 3};
  s.pose.ThighAnglePlusX = -1;
  PoseFigure(s);
  EXPECT_EQ(s.FigureVertices[kThighPlusXSlot], at511);
  // The shins are recomputed every frame.
  s.FigureVertices[kShinPlusXSlot] = {1, 2, 3};
  PoseFigure(s);
  EXPECT_NE(s.FigureVertices[kShinPlusXSlot], (ModelVertex{1, 2, 3}));
}

// The thigh's lower vertices land at heights 27 and 32, and their mean, rounded down to 29,
// becomes the shin's pivot. The shin angle is not added to the thigh's: the result equals the
// ShinBack case, a swing by -39 alone about 29.
TEST(PoseFigure, ThighsSwungBackRaiseTheKnee) {
  ModelState s;
  s.pose.ThighAnglePlusX = -39;
  s.pose.ShinAnglePlusX = -39;
  PoseFigure(s);
  EXPECT_EQ(s.FigureVertices[kShinPlusXSlot], (ModelVertex{13, 10, -4})) << "knee height (27 + 32) >> 1 = 29";
}

}  // namespace
}  // namespace ironbars::scenes::model
