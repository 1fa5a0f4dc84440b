#include <gtest/gtest.h>

#include "scenes/opening/camera.h"

namespace ironbars::scenes::opening {
namespace {

CameraState Camera(int16_t angle, int32_t distance, CameraPosition position = {}) {
  CameraState camera;
  camera.CameraAngle = angle;
  camera.CameraDistance = distance;
  camera.CameraPair = position;
  return camera;
}

bool Same(const raster::ScreenCornerList& a, const raster::ScreenCornerList& b) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  }
  return true;
}

std::string Describe(const raster::ScreenCornerList& corners) {
  std::string out;
  // Appended piece by piece: GCC 12 at -O3 wrongly reports -Wrestrict inside
  // std::string for "literal" + std::string (a known false positive).
  for (const auto& c : corners) {
    out += '(';
    out += std::to_string(c.x);
    out += ", ";
    out += std::to_string(c.y);
    out += ") ";
  }
  return out;
}

struct TransformCase {
  const char* name;
  int16_t angle;
  int32_t distance;
  CameraPosition position;
  uint16_t phase;
  raster::ScreenCornerList expected;
};

class TransformQuadCornersCase : public ::testing::TestWithParam<TransformCase> {};

TEST_P(TransformQuadCornersCase, LandsTheShapesCorners) {
  const TransformCase& c = GetParam();
  CameraState camera = Camera(c.angle, c.distance, c.position);
  TransformQuadCorners(camera, c.phase);
  EXPECT_TRUE(Same(camera.ScreenCorners, c.expected)) << Describe(camera.ScreenCorners);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TransformQuadCornersCase,
    ::testing::Values(
        // The scene's first frame: the sign fill puts the negative side about
        // 256/d pixels nearer the centre (-1152 gives -15714, +1152 gives 15728).
        TransformCase{"SceneStart", 0, 300, {}, 0, {{{-15714, -3044}, {15728, -3044}, {15728, 3058}, {-15714, 3058}}}},
        // d = 4096: one shape unit per pixel, the first shape 144 x 28 pixels;
        // the two sides now differ by at most one unit.
        TransformCase{"UnitScale", 0, 4096, {}, 0, {{{-1151, -223}, {1152, -223}, {1152, 224}, {-1151, 224}}}},
        // The position is added after the scaling, wrapping at 16 bits.
        TransformCase{"Placed", 0, 4096, {100, -50}, 0, {{{-1051, -273}, {1252, -273}, {1252, 174}, {-1051, 174}}}},
        TransformCase{"Wraps", 0, 4096, {32000, 0}, 0, {{{30849, -223}, {-32384, -223}, {-32384, 224}, {30849, 224}}}},
        // A quarter turn (128 steps) is clockwise on screen: the top-right
        // corner comes down to the bottom right.
        TransformCase{"QuarterTurn", 128, 4096, {}, 0, {{{224, -1151}, {224, 1152}, {-223, 1152}, {-223, -1151}}}},
        // The third shape is a trapezoid: corner 1 has x = 95.
        TransformCase{"TopLineShape", 0, 4096, {}, 2, {{{-1551, -239}, {1520, -239}, {1552, 240}, {-1551, 240}}}},
        // Angles outside 0-511 use their low nine bits: -18 is 494.
        TransformCase{"NegativeAngle", -18, 4096, {}, 1, {{{-1065, -72}, {934, -520}, {1067, 72}, {-932, 520}}}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(TransformQuadCorners, ANegativeAngleActsLikeItsLowNineBits) {
  CameraState negative = Camera(-18, 2222, {1200, 1700});
  CameraState wrapped = Camera(494, 2222, {1200, 1700});
  TransformQuadCorners(negative, 1);
  TransformQuadCorners(wrapped, 1);
  EXPECT_TRUE(Same(negative.ScreenCorners, wrapped.ScreenCorners));
}

}  // namespace
}  // namespace ironbars::scenes::opening
