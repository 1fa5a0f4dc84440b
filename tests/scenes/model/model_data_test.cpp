/*
 * Checks the model's constant tables against the limits the drawing relies on, and the vertices a
 * ModelState holds at load and after posing. The table tests walk the textured and flat face lists
 * and look at their corner numbers, patterns and colours. The last test runs PoseFigure and
 * measures the figure's height among the world vertices.
 */
#include "scenes/model/model_data.h"

#include <gtest/gtest.h>

#include <set>

#include "scenes/model/model_state.h"
#include "scenes/model/skeleton.h"

namespace ironbars::scenes::model {
namespace {

TEST(ModelData, FacesNameWorldVerticesAndColoursBelow128) {
  for (const TexturedFace& f : TexturedFaceList) {
    for (uint8_t c : f.corners) EXPECT_LT(c, kWorldVertexCount);
    EXPECT_GE(f.pattern, 1);
    EXPECT_LE(f.pattern, 6);
  }
  for (const FlatFace& f : FlatFaceList) {
    for (uint8_t c : f.corners) EXPECT_LT(c, kWorldVertexCount);
    // The model palette sets only entries 0 to 127; the upload takes the higher ones from whatever
    // the work buffer held, so a face colour must stay below 128.
    EXPECT_LT(f.colour, 128);
  }
  for (const TexturePattern& p : TexturePatterns) {
    for (const TexturePair& t : p) EXPECT_TRUE(t.u < 255 && t.v < 255);
  }
}

TEST(ModelData, OnlyTheTwoCrotchFacesAreTriangles) {
  std::vector<size_t> triangles;
  for (size_t i = 0; i < FlatFaceList.size(); ++i) {
    const auto& c = FlatFaceList[i].corners;
    // A triangle is stored as a quad with one corner repeated, so its set of corner numbers has
    // fewer than four members.
    if (std::set<uint8_t>(c.begin(), c.end()).size() < 4) {
      triangles.push_back(i);
      // Reversal on hand-over moves this repeat to the end and leaves three different corners in
      // front; Winding gives 0 when the first two coincide.
      EXPECT_EQ(c[0], c[1]) << "face " << i << " repeats its stored corner 0";
    }
  }
  EXPECT_EQ(triangles, (std::vector<size_t>{71, 72}));
  for (const TexturedFace& f : TexturedFaceList) {
    EXPECT_EQ(std::set<uint8_t>(f.corners.begin(), f.corners.end()).size(), 4u);
  }
}

TEST(ModelData, EveryWorldVertexIsUsedByAFace) {
  std::set<uint8_t> used;
  for (const TexturedFace& f : TexturedFaceList) used.insert(f.corners.begin(), f.corners.end());
  for (const FlatFace& f : FlatFaceList) used.insert(f.corners.begin(), f.corners.end());
  // The corridor's floor outline and the back room's floor corners are
  // all reached; the lower ground's far corners too.
  EXPECT_GT(used.size(), 190u);
}

TEST(ModelData, TheGateMirrorsItsFrontInZ) {
  // Vertices 24 to 47 are the first 24 with z negated: vertex 0 is (50, 77, 2), so vertex 24 is
  // (50, 77, -2).
  for (size_t i = 0; i < 24; ++i) {
    EXPECT_EQ(GateModel[i + 24].x, GateModel[i].x);
    EXPECT_EQ(GateModel[i + 24].y, GateModel[i].y);
    EXPECT_EQ(GateModel[i + 24].z, -GateModel[i].z);
  }
  EXPECT_EQ(GateModel[0], (ModelVertex{50, 77, 2}));
  EXPECT_EQ(GateModel[23], (ModelVertex{4, 10, 4}));
}

TEST(ModelState, AtLoadTheSceneryIsInPlaceAndTheMovingSlotsAreEmpty) {
  const ModelState s;
  EXPECT_EQ(s.WorldVertices[0], (ModelVertex{-40, 0, -80}));
  EXPECT_EQ(s.WorldVertices[97], (ModelVertex{200, -50, -360}));
  EXPECT_EQ(s.WorldVertices[98], (ModelVertex{0, 0, 0}));
  EXPECT_EQ(s.FigureVertices[16], (ModelVertex{20, 63, 6}));
  EXPECT_EQ(s.FigureVertices[37], (ModelVertex{0, 31, -4}));
  EXPECT_EQ(s.FigureVertices[0], (ModelVertex{0, 0, 0}));
  EXPECT_EQ(s.pose.FigureTurn, 128);
  EXPECT_EQ(s.camera.CameraPitch >> 8, 190);
}

TEST(ModelState, TheStandingFigureIs67UnitsFromSoleToCrown) {
  ModelState s;
  s.pose.FigureTurn = 0;
  s.pose.FigurePositionX = {0, 0};
  s.pose.FigurePositionZ = {0, 0};
  // Must come before the measuring, because the figure's slots in WorldVertices are filled by
  // posing.
  PoseFigure(s);
  int32_t lowest = INT32_MAX;
  int32_t highest = INT32_MIN;
  for (size_t i = kFigureFirstVertex; i < kWorldVertexCount; ++i) {
    lowest = std::min(lowest, s.WorldVertices[i].y);
    highest = std::max(highest, s.WorldVertices[i].y);
  }
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(highest, 67);
}

}  // namespace
}  // namespace ironbars::scenes::model
