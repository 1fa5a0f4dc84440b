/*
 * Feeds hand-placed projected vertices to the face drawing and checks which faces are painted and
 * which corners reach the rasterizer. Each drawing test first moves the vertices behind the camera
 * so that their faces are rejected, then places the four corners of one face in view. The results
 * are read from the frame and from the hand-over record.
 */
#include "scenes/model/face_pipeline.h"

#include <gtest/gtest.h>

#include <vector>

namespace ironbars::scenes::model {
namespace {

TEST(Winding, ClockwiseOnScreenIsNegative) {
  EXPECT_EQ(Winding({{{0, 0}, {16, 0}, {16, 16}, {0, 16}}}), -1);
  // The sign follows the turn of the first three corners, not the area of the outline: this
  // crossed outline has areas that cancel to 0 yet gives 1, and the next one covers a triangle yet
  // gives 0.
  EXPECT_EQ(Winding({{{0, 0}, {16, 16}, {16, 0}, {0, 16}}}), 1);
  EXPECT_EQ(Winding({{{0, 0}, {0, 0}, {16, 16}, {0, 16}}}), 0) << "a repeated corner is edge-on";
}

struct Targets {
  Targets()
      : texture(platform::kBlockBytes, 9), frame(platform::kBlockBytes, 0), depth(raster::kDepthBufferBytes, 0xFF) {}
  ModelTargets View() {
    // The spans point into the vectors below, so the Targets object must outlive the drawing call.
    return {std::span<const uint8_t, platform::kBlockBytes>(texture), std::span<uint8_t, platform::kBlockBytes>(frame),
            std::span<uint8_t, raster::kDepthBufferBytes>(depth)};
  }
  std::vector<uint8_t> texture, frame, depth;
};

// Puts every vertex far behind the camera, then one textured face's corners
// in front of it: stored corners counter-clockwise on the screen.
void OnlyFirstTexturedFace(ModelState& s, int32_t nearestDepth) {
  for (ProjectedVertex& p : s.ProjectedVertices) p = {0, 0, -100};
  const auto& c = TexturedFaceList[0].corners;
  // Positions are in sixteenths of a pixel, so 800 is 50 pixels and the face is about 100 by 100.
  s.ProjectedVertices[c[0]] = {-800, -800, 400};
  s.ProjectedVertices[c[1]] = {-800, 800, 400};
  s.ProjectedVertices[c[2]] = {800, 800, 400};
  s.ProjectedVertices[c[3]] = {800, -800, nearestDepth};
}

TEST(DrawModelFaces, ACornerAtDepth16RejectsTheFaceAnd17DrawsIt) {
  for (const auto& [depth, drawn] : {std::pair<int32_t, bool>{16, false}, {17, true}}) {
    ModelState s;
    OnlyFirstTexturedFace(s, depth);
    Targets t;
    FaceHandOver handOver;
    raster::QuadCornerList quad{};
    raster::EdgeTables tables;
    DrawModelFaces(s, handOver, quad, tables, t.View());
    // Texture bytes are all 9 and the frame starts at 0, so each 9 is a pixel of this face. One
    // corner too near rejects the whole face; it is not clipped.
    const auto painted = std::count(t.frame.begin(), t.frame.end(), 9);
    if (drawn) {
      // Drawn at all only if the stored corners were handed over reversed:
      // counter-clockwise stored, clockwise for the rasterizer.
      EXPECT_GT(painted, 90 * 90) << depth;
    } else {
      EXPECT_EQ(painted, 0) << depth;
    }
  }
}

TEST(DrawModelFaces, FlatCornersAreSnappedToWholePixels) {
  ModelState s;
  for (ProjectedVertex& p : s.ProjectedVertices) p = {0, 0, -100};
  const auto& c = FlatFaceList[7].corners;  // a lower-ground face, colour 1
  s.ProjectedVertices[c[0]] = {-1, -1, 400};
  s.ProjectedVertices[c[1]] = {-1, 815, 400};
  s.ProjectedVertices[c[2]] = {815, 815, 400};
  s.ProjectedVertices[c[3]] = {815, -1, 400};
  Targets t;
  FaceHandOver handOver;
  raster::QuadCornerList quad{};
  raster::EdgeTables tables;
  DrawModelFaces(s, handOver, quad, tables, t.View());
  // The order is reversed on hand-over, so index 3 holds stored corner 0 and index 0 holds stored
  // corner 3.
  EXPECT_EQ(handOver.FaceCorners[3].x, -16) << "-1 rounds down to -16";
  EXPECT_EQ(handOver.FaceCorners[0].x, 800) << "815 rounds down to 800";
  EXPECT_EQ(t.frame[static_cast<size_t>(99 * 320 + 159)], 1);
}

}  // namespace
}  // namespace ironbars::scenes::model
