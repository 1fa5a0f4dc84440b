/*
 * Runs the opening camera through its three lines of lettering, tick by tick. Script stands in for
 * the frame clock: it lowers the countdown and calls the handler for the current phase, which
 * moves the camera and may switch phase, quad and camera values. Handlers decide on leaving by the
 * ScreenCorners of the last transform, so a test must either draw after its ticks or set a corner
 * by hand. Without that, a phase does not end.
 */
#include <gtest/gtest.h>

#include "scenes/opening/camera.h"

namespace ironbars::scenes::opening {
namespace {

constexpr raster::QuadCornerList kMiddleLine{{{16, 528}, {2288, 528}, {2288, 1056}, {16, 1056}}};
constexpr raster::QuadCornerList kBottomLine{{{16, 1088}, {2048, 1088}, {2048, 1648}, {16, 1648}}};
constexpr raster::QuadCornerList kTopLine{{{16, 16}, {3088, 16}, {3088, 496}, {16, 496}}};

// Corners are compared in order, so the same rectangle listed from another corner counts as
// different.
bool Same(const raster::QuadCornerList& a, const raster::QuadCornerList& b) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].u != b[i].u || a[i].v != b[i].v) return false;
  }
  return true;
}

// The script with its shared state, ticked as the frame clock ticks it:
// the countdown first, then the current phase's handler.
struct Script {
  CameraState camera;
  runtime::FrameClockState clock;
  raster::QuadCornerList quad = kMiddleLine;
  // The script works on the three objects above, not on copies, so they are declared first and
  // exist when it is built.
  CameraScript script{camera, clock, quad};

  void Tick() {
    // Must come before the handler, because phase 0 acts only when the lowered countdown is even.
    --clock.FrameCountdown;
    switch (clock.TimelinePhase) {
      case runtime::kMiddleLinePhase:
        script.CameraPhase0();
        break;
      case runtime::kBottomLinePhase:
        script.CameraPhase1();
        break;
      case runtime::kTopLinePhase:
        script.CameraPhase2();
        break;
      default:
        break;
    }
  }
  // A tick followed by a frame's transform, as the scene loop would draw.
  void TickAndDraw() {
    Tick();
    // The phase is read after the tick, so a tick that changes line already draws the new line's
    // shape, and the next exit test sees fresh corners. In phase 3 the corners are left alone.
    if (clock.TimelinePhase <= runtime::kTopLinePhase) TransformQuadCorners(camera, clock.TimelinePhase);
  }
};

TEST(CameraPhase0, TheFirstTickLeavesAnOddCountdownAndDoesNothing) {
  Script s;
  s.Tick();
  EXPECT_EQ(s.clock.FrameCountdown, 2129);
  EXPECT_EQ(s.camera.CameraDistance, 300);
  s.Tick();
  EXPECT_EQ(s.camera.CameraDistance, 332) << "the second tick acts";
  EXPECT_EQ(s.camera.CameraPair.x, 0) << "sin 0 moves nothing";
}

TEST(CameraPhase0, TheAngleFirstGrowsOnThe55thActiveTickAndStopsAt66) {
  Script s;
  int activeTick = 0;
  int firstTurn = 0;
  int16_t largest = 0;
  for (int tick = 0; tick < 600; ++tick) {
    const int32_t before = s.camera.CameraDistance;
    s.Tick();
    // The distance grows by 32 on an active tick, so an unchanged distance marks one that was
    // skipped. Active tick 55 begins at 300 + 54 * 32 = 2028, the first value above 2000.
    if (s.camera.CameraDistance == before) continue;
    ++activeTick;
    if (firstTurn == 0 && s.camera.CameraAngle == 1) {
      firstTurn = activeTick;
      EXPECT_EQ(before, 2028) << "the first active tick that begins above 2000";
    }
    largest = std::max(largest, s.camera.CameraAngle);
  }
  EXPECT_EQ(firstTurn, 55);
  EXPECT_EQ(largest, 66);
  EXPECT_EQ(s.clock.TimelinePhase, 0) << "corners that are never redrawn never meet the exit test";
}

// The angle is advanced before its sine is taken: 371 >> 3 is 46, while the old angle of 65 would
// give about 366 and so 45.
TEST(CameraPhase0, DriftsRightBySineOverEightWithTheNewAngle) {
  Script s;
  s.camera.CameraDistance = 3000;
  s.camera.CameraAngle = 65;
  s.clock.FrameCountdown = 101;  // the tick leaves 100: even, so it acts
  s.Tick();
  EXPECT_EQ(s.camera.CameraAngle, 66);
  EXPECT_EQ(s.camera.CameraPair.x, 371 >> 3) << "sin of 66 steps is 371";
}

struct ExitCase {
  const char* name;
  uint16_t phase;
  // Each phase tests a single corner on a single axis. Coordinates are sixteenths of a pixel from
  // the screen's centre, so 2560 is 160 pixels, half the width, and 1600 is 100 rows, half the
  // height. The x limits must be passed, while the y limit of -1600 already counts as gone.
  size_t corner;
  bool testsY;
  int16_t value;
  bool exits;
};

class CameraExitTest : public ::testing::TestWithParam<ExitCase> {};

TEST_P(CameraExitTest, ChangesPhaseOnlyPastTheScreenEdge) {
  const ExitCase& c = GetParam();
  Script s;
  s.clock.TimelinePhase = c.phase;
  s.clock.FrameCountdown = 1001;  // even after the tick
  if (c.testsY)
    s.camera.ScreenCorners[c.corner].y = c.value;
  else
    s.camera.ScreenCorners[c.corner].x = c.value;
  s.Tick();
  switch (c.phase) {
    case 0:
      EXPECT_EQ(s.clock.TimelinePhase, c.exits ? 1 : 0);
      if (c.exits) {
        EXPECT_TRUE(Same(s.quad, kBottomLine));
        // Exactly 1200, so the new start values replace the result of phase 0's own step, and
        // phase 1 takes its first step only on the next tick.
        EXPECT_EQ(s.camera.CameraPair.x, 1200);
        EXPECT_EQ(s.camera.CameraPair.y, 1700);
        EXPECT_EQ(s.camera.CameraAngle, -18);
        EXPECT_EQ(s.camera.CameraDistance, 6500);
      }
      break;
    case 1:
      EXPECT_EQ(s.clock.TimelinePhase, c.exits ? 2 : 1);
      if (c.exits) {
        EXPECT_TRUE(Same(s.quad, kTopLine));
        EXPECT_EQ(s.camera.CameraPair.x, 4400);
        EXPECT_EQ(s.camera.CameraPair.y, 0);
        EXPECT_EQ(s.camera.CameraAngle, -40);
        EXPECT_EQ(s.camera.CameraDistance, 3333);
      }
      break;
    default:
      EXPECT_EQ(s.clock.TimelinePhase, 2);
      // The last line has no successor here: the phase stays and the scene ends through the
      // countdown, set to -1 in place of the 1000 the tick left.
      EXPECT_EQ(s.clock.FrameCountdown, c.exits ? -1 : 1000);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Edges, CameraExitTest,
                         ::testing::Values(ExitCase{"MiddleLineStillOnScreen", 0, 3, false, 2560, false},
                                           ExitCase{"MiddleLineGoneRight", 0, 3, false, 2561, true},
                                           ExitCase{"BottomLineBelowTopRow", 1, 3, true, -1599, false},
                                           ExitCase{"BottomLineAtTopRow", 1, 3, true, -1600, true},
                                           ExitCase{"TopLineStillOnScreen", 2, 2, false, -2560, false},
                                           ExitCase{"TopLineGoneLeft", 2, 2, false, -2561, true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(CameraPhase1, RisesAndGrowsByFixedStepsEveryTick) {
  Script s;
  s.clock.TimelinePhase = 1;
  s.camera.CameraPair = {1200, 1700};
  s.camera.CameraAngle = -18;
  s.camera.CameraDistance = 6500;
  s.Tick();
  s.Tick();  // every tick acts, odd countdown or not
  EXPECT_EQ(s.camera.CameraPair.x, 1200 - 2 * 7);
  EXPECT_EQ(s.camera.CameraPair.y, 1700 - 2 * 31);
  EXPECT_EQ(s.camera.CameraDistance, 6500 - 2 * 31);
}

TEST(CameraPhase2, SlidesLeftAndKeepsEndingTheSceneAfterItsEnd) {
  Script s;
  s.clock.TimelinePhase = 2;
  s.camera.CameraPair = {4400, 0};
  s.camera.CameraAngle = -40;
  s.camera.CameraDistance = 3333;
  s.camera.ScreenCorners[2].x = -3000;
  // From the second tick on, the countdown falls from -1 to -2 before the handler puts it back to
  // -1. The camera still takes its full step each time.
  for (int i = 0; i < 3; ++i) {
    s.Tick();
    EXPECT_EQ(s.clock.FrameCountdown, -1) << "set again on every tick";
  }
  EXPECT_EQ(s.camera.CameraPair.x, 4400 - 3 * 31);
  EXPECT_EQ(s.camera.CameraDistance, 3330);
}

TEST(CameraPhase2, HandsOverToTheModelSceneAndStillRunsItsStep) {
  Script s;
  s.clock.TimelinePhase = 2;
  s.camera.CameraAngle = -40;
  s.camera.ScreenCorners[2].x = -3000;
  s.clock.ModelSceneStarted = 1;
  // The tick alone would leave 4, so the -1 below has to come from the end test.
  s.clock.FrameCountdown = 5;
  s.Tick();
  EXPECT_EQ(s.clock.TimelinePhase, 3);
  EXPECT_EQ(s.camera.CameraPair.x, -31);
  EXPECT_EQ(s.clock.FrameCountdown, -1) << "the end test still holds in that tick";
  s.Tick();
  EXPECT_EQ(s.camera.CameraPair.x, -31) << "phase 3 is not the camera's";
}

TEST(CameraScript, ShowsTheThreeLinesForAbout316And138And290Ticks) {
  Script s;
  std::array<int, 3> ticksInPhase{};
  int ticks = 0;
  // The second limit is the starting countdown and keeps the loop finite. A countdown that simply
  // ran out would stop at 0, which is how the -1 below tells the two endings apart.
  while (s.clock.FrameCountdown > 0 && ticks < 2130) {
    // Counted before the tick, so a tick that changes phase belongs to the line it leaves. The
    // index stays below 3 because phase 3 is entered only once ModelSceneStarted is set.
    ++ticksInPhase[s.clock.TimelinePhase];
    s.TickAndDraw();
    ++ticks;
  }
  EXPECT_EQ(s.clock.FrameCountdown, -1) << "the camera ends the scene, not the countdown";
  EXPECT_NEAR(ticksInPhase[0], 316, 4);
  EXPECT_NEAR(ticksInPhase[1], 138, 4);
  EXPECT_NEAR(ticksInPhase[2], 290, 4);
  EXPECT_NEAR(ticks, 744, 6);
}

}  // namespace
}  // namespace ironbars::scenes::opening
