// The model's frames drawn in bands of rows on threads (every frame, however
// little it shows): pixels, depths, the
// hand-over records and the edge tables are what one band over the whole
// picture leaves, frame after frame (the tables carry rows from one face to
// the next and from one frame to the next).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "assets/lettering_texture.h"
#include "scenes/model/animation_script.h"
#include "scenes/model/face_pipeline.h"
#include "scenes/model/model_setup.h"
#include "scenes/model/projection.h"
#include "scenes/model/skeleton.h"

namespace ironbars::scenes::model {
namespace {

struct Drawing {
  explicit Drawing(size_t threads, DepthAfter depthAfter = DepthAfter::kAsDrawn)
      : after(depthAfter),
        faces(threads, 0),
        texture(platform::kBlockBytes),
        frame(platform::kBlockBytes, 1),
        depth(raster::kDepthBufferBytes, 0xFF) {
    clock.TimelinePhase = runtime::kModelScriptPhase;
    BuildModelTexture(assets::LetteringTexture, std::span<uint8_t, platform::kBlockBytes>(texture));
  }
  // The script moved on `calls` calls, then one frame drawn on a depth
  // buffer at the far value.
  void Frame(int calls) {
    for (int call = 0; call < calls; ++call) {
      --clock.FrameCountdown;
      StepModelScript(state, clock);
    }
    PoseFigure(state);
    ProjectVertices(state, WholeAngle(state.camera.CameraYaw), WholeAngle(state.camera.CameraPitch));
    if (after == DepthAfter::kAsDrawn) std::memset(depth.data(), 0xFF, depth.size());
    faces.Draw(state, handOver, quad, tables,
               {std::span<const uint8_t, platform::kBlockBytes>(texture),
                std::span<uint8_t, platform::kBlockBytes>(frame), std::span<uint8_t, raster::kDepthBufferBytes>(depth)},
               after);
  }
  DepthAfter after;
  BandedFaces faces;
  ModelState state;
  runtime::FrameClockState clock;
  FaceHandOver handOver;
  raster::QuadCornerList quad{};
  raster::EdgeTables tables;
  std::vector<uint8_t> texture, frame, depth;
};

bool SameSide(const raster::EdgeSide& a, const raster::EdgeSide& b) {
  return a.x == b.x && a.u == b.u && a.v == b.v && a.depth == b.depth;
}

bool SameRecords(const Drawing& a, const Drawing& b) {
  const auto samePoints = [](const auto& x, const auto& y) {
    return std::equal(x.begin(), x.end(), y.begin(), [](auto p, auto q) { return p.x == q.x && p.y == q.y; });
  };
  const auto sameTexture = [](const auto& x, const auto& y) {
    return std::equal(x.begin(), x.end(), y.begin(), [](auto p, auto q) { return p.u == q.u && p.v == q.v; });
  };
  return samePoints(a.handOver.FaceCorners, b.handOver.FaceCorners) && a.handOver.FaceDepths == b.handOver.FaceDepths &&
         a.handOver.FaceColour == b.handOver.FaceColour && sameTexture(a.quad, b.quad) &&
         SameSide(a.tables.left, b.tables.left) && SameSide(a.tables.right, b.tables.right);
}

TEST(BandedFaces, FramesInBandsAreTheFramesOfOneBand) {
  Drawing one(1);
  Drawing three(3);
  Drawing eight(8);
  // Looking down at the ground, through the doorway, the figure walking;
  // then every 7th call for a while.
  std::vector<int> steps = {1, 799, 500};
  for (int i = 0; i < 30; ++i) steps.push_back(7);
  int call = 0;
  for (const int calls : steps) {
    call += calls;
    for (Drawing* run : {&one, &three, &eight}) run->Frame(calls);
    for (const Drawing* run : {&three, &eight}) {
      ASSERT_EQ(run->frame, one.frame) << run->faces.Threads() << " threads, script call " << call;
      ASSERT_EQ(run->depth, one.depth) << run->faces.Threads() << " threads, script call " << call;
      ASSERT_TRUE(SameRecords(*run, one)) << run->faces.Threads() << " threads, script call " << call;
    }
  }
}

// The scene's frames leave the depth buffer at the far value, each band
// resetting its own entries (those of the extra pixels past rows 99 and 199
// among them), with the pixels of frames drawn on a buffer reset whole.
TEST(BandedFaces, FramesThatResetTheDepthBufferDrawTheSamePixels) {
  Drawing one(1);
  Drawing reset(8, DepthAfter::kFar);
  Drawing resetInOnePass(1, DepthAfter::kFar);
  const std::vector<uint8_t> far(raster::kDepthBufferBytes, 0xFF);
  int call = 0;
  for (const int calls : {1, 799, 500, 7, 7, 7, 7, 7, 7, 7}) {
    call += calls;
    for (Drawing* run : {&one, &reset, &resetInOnePass}) run->Frame(calls);
    for (const Drawing* run : {&reset, &resetInOnePass}) {
      ASSERT_EQ(run->frame, one.frame) << run->faces.Threads() << " threads, script call " << call;
      ASSERT_EQ(run->depth, far) << run->faces.Threads() << " threads, script call " << call;
    }
  }
}

}  // namespace
}  // namespace ironbars::scenes::model
