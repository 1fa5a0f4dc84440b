/*
 * Pins down how world vertices become screen coordinates and a depth. ProjectVertices takes yaw
 * and pitch as arguments but reads the vertices and the camera from ModelState, and leaves its
 * results in ProjectedVertices at the same index. The worked numbers therefore depend on the
 * camera's default position.
 */
#include "scenes/model/projection.h"

#include <gtest/gtest.h>

namespace ironbars::scenes::model {
namespace {

struct ProjectionCase {
  const char* name;
  ModelVertex world;
  // The expected values fit X * 4096 / Z, cut towards zero, with 4095 added first when X is
  // negative. FacadeCorner has X = 640 and Z = 2400, giving 1092; its mirror has (-2621440 + 4095)
  // / 2400 = -1090. At the camera Z would be 0, and depth 1 takes its place as the divisor.
  int32_t sx, sy, depth;
};

class ProjectVerticesCase : public ::testing::TestWithParam<ProjectionCase> {};

TEST_P(ProjectVerticesCase, AtYawAndPitch256FromTheStartingPosition) {
  ModelState s;  // camera (0, 40, -380)
  s.WorldVertices[0] = GetParam().world;
  ProjectVertices(s, 256, 256);
  const ProjectedVertex p = s.ProjectedVertices[0];
  EXPECT_EQ(p.sx, GetParam().sx);
  EXPECT_EQ(p.sy, GetParam().sy);
  EXPECT_EQ(p.depth, GetParam().depth);
}

// X = -8 dx, Y = -8 dy, Z = 8 dz: the view looks along +z with +x to the left.
INSTANTIATE_TEST_SUITE_P(Worked, ProjectVerticesCase,
                         ::testing::Values(ProjectionCase{"FacadeCorner", {-80, 80, -80}, 1092, -544, 2400},
                                           // Two sixteenths nearer the centre: the sign fill.
                                           ProjectionCase{"ItsMirror", {80, 80, -80}, -1090, -544, 2400},
                                           ProjectionCase{"AtTheCamera", {0, 40, -380}, 0, 0, 1},
                                           ProjectionCase{"BesideTheCamera", {10, 40, -380}, -323'585, 0, 1},
                                           // Behind the camera: a negative depth and mirrored coordinates.
                                           ProjectionCase{"BehindTheCamera", {0, 40, -400}, 0, 0, -160},
                                           ProjectionCase{"BehindAndAside", {10, 50, -400}, 2022, 2022, -160}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ProjectVertices, LoweringThePitchTiltsTheViewDown) {
  ModelState s;
  s.WorldVertices[0] = {0, 0, -200};  // below the camera's height, ahead
  ProjectVertices(s, 256, 256);
  const int32_t level = s.ProjectedVertices[0].sy;
  ProjectVertices(s, 256, 190);
  EXPECT_GT(level, 0) << "below the horizon when looking level";
  EXPECT_LT(s.ProjectedVertices[0].sy, level) << "nearer the centre when looking down";
}

TEST(ProjectVertices, WritesTheFirst200Entries) {
  ModelState s;
  // Entry 200 is the first one past the range, so this marker must survive the call.
  s.ProjectedVertices[200] = {7, 7, 7};
  ProjectVertices(s, 256, 190);
  EXPECT_EQ(s.ProjectedVertices[200].depth, 7);
  // AtTheCamera shows a zero depth turned into 1, so a 0 here means an entry that was not written.
  for (size_t i = 0; i < 200; ++i) EXPECT_NE(s.ProjectedVertices[i].depth, 0) << i;
}

}  // namespace
}  // namespace ironbars::scenes::model
