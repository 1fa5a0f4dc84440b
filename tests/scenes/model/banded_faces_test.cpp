// The model's frames drawn in bands of rows on threads (every frame, however
// little it shows): pixels, depths, the
// hand-over records and the edge tables are what one band over the whole
// picture leaves, frame after frame (the tables carry rows from one face to
// the next and from one frame to the next).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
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
  // `rowsForBands` 0: every frame in bands, however little it shows.
  explicit Drawing(size_t threads, DepthAfter depthAfter = DepthAfter::kAsDrawn, int64_t rowsForBands = 0)
      : after(depthAfter),
        faces(threads, rowsForBands),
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
  Drawing three(3);    // 8 bands, more than threads
  Drawing eight(8);    // a band for each thread
  Drawing twelve(12);  // 12 bands of 16 or 17 rows
  // Looking down at the ground, through the doorway, the figure walking;
  // then every 7th call for a while.
  std::vector<int> steps = {1, 799, 500};
  for (int i = 0; i < 30; ++i) steps.push_back(7);
  int call = 0;
  for (const int calls : steps) {
    call += calls;
    for (Drawing* run : {&one, &three, &eight, &twelve}) run->Frame(calls);
    for (Drawing* run : {&three, &eight, &twelve}) {
      run->faces.SettleTables();
      ASSERT_EQ(run->frame, one.frame) << run->faces.Threads() << " threads, script call " << call;
      ASSERT_EQ(run->depth, one.depth) << run->faces.Threads() << " threads, script call " << call;
      ASSERT_TRUE(SameRecords(*run, one)) << run->faces.Threads() << " threads, script call " << call;
    }
  }
}

// Between Start and Finish the scene lets the machine run on to the
// frame's copy, and the script may change the state (the eye colours among
// it) while the other threads still draw: the frame is drawn from the state
// as it stood at Start.
TEST(BandedFaces, TheStateMayChangeBetweenStartAndFinish) {
  Drawing one(1);
  Drawing split(8, DepthAfter::kFar);
  int call = 0;
  for (const int calls : {1, 799, 7, 7, 7}) {
    call += calls;
    one.Frame(calls);
    for (int c = 0; c < calls; ++c) {
      --split.clock.FrameCountdown;
      StepModelScript(split.state, split.clock);
    }
    PoseFigure(split.state);
    ProjectVertices(split.state, WholeAngle(split.state.camera.CameraYaw), WholeAngle(split.state.camera.CameraPitch));
    split.faces.Start(split.state, split.handOver, split.quad, split.tables,
                      {std::span<const uint8_t, platform::kBlockBytes>(split.texture),
                       std::span<uint8_t, platform::kBlockBytes>(split.frame),
                       std::span<uint8_t, raster::kDepthBufferBytes>(split.depth)},
                      DepthAfter::kFar);
    const ModelState before = split.state;
    split.state.EyeColours = {250, 251};
    split.state.camera.CameraYaw += 12'345;
    split.faces.Finish();
    split.state = before;
    split.faces.SettleTables();
    ASSERT_EQ(split.frame, one.frame) << "script call " << call;
    ASSERT_TRUE(SameRecords(split, one)) << "script call " << call;
  }
}

// Some tables noise, the same for every run given it.
void FillWithNoise(raster::EdgeTables& tables, uint32_t seed) {
  for (raster::EdgeSide* side : {&tables.left, &tables.right}) {
    for (size_t row = 0; row < side->u.size(); ++row) {
      seed = seed * 1'103'515'245u + 12'345u;
      side->x[row] = static_cast<int32_t>(seed >> 8) - (1 << 23);
      side->u[row] = static_cast<int16_t>(seed >> 4);
      side->v[row] = static_cast<int16_t>(seed >> 12);
      side->depth[row] = static_cast<int16_t>(seed >> 16);
    }
  }
}

// Between frames in bands the tables given lag behind the bands' own: the
// next frame's bands start from those, and a frame drawn in one pass, or a
// SettleTables, first brings the given tables up to date; settled, the
// tables are the caller's again, to change. The frames here show few faces
// (most table rows no walk writes keep what they held, noise at first), in
// bands (B) or in one pass (1), settled now and then (S), after which the
// same new noise goes into every run's tables (N).
TEST(BandedFaces, TablesLeftWithTheBandsComeBackWhole) {
  constexpr int64_t kAlways = 0;
  constexpr int64_t kNever = INT64_MAX;
  const std::string plan = "BB1BBSNB1SNBBBSN1B1BB";
  for (const bool settleOnlyAtTheEnd : {false, true}) {
    Drawing one(1);
    Drawing banded(8, DepthAfter::kFar);
    uint32_t seed = 7;
    for (Drawing* run : {&one, &banded}) FillWithNoise(run->tables, seed);
    for (size_t step = 0; step < plan.size(); ++step) {
      const char what = plan[step];
      const std::string where = "step " + std::to_string(step) + (settleOnlyAtTheEnd ? ", settled at the end" : "");
      if (what == 'B' || what == '1') {
        banded.faces.SetRowsForBands(what == 'B' ? kAlways : kNever);
        for (Drawing* run : {&one, &banded}) run->Frame(3);
        ASSERT_EQ(banded.frame, one.frame) << where;
      } else if (!settleOnlyAtTheEnd) {
        if (what == 'S') {
          banded.faces.SettleTables();
          ASSERT_TRUE(SameRecords(banded, one)) << where;
        } else {
          ++seed;
          for (Drawing* run : {&one, &banded}) FillWithNoise(run->tables, seed);
        }
      }
    }
    banded.faces.SettleTables();
    EXPECT_TRUE(SameRecords(banded, one)) << (settleOnlyAtTheEnd ? "settled at the end" : "settled now and then");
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
