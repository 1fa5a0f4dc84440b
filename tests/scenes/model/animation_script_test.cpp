/*
 * Plays the model scene's script one call at a time and checks on which call each event happens
 * and where the camera, figure and gate end up. Script owns the scene state and the frame clock;
 * its Call advances both and compares the state before and after to spot events. The tests drive
 * it until a given script step or the end flag, then look at the state or at the recorded call
 * numbers.
 */
#include "scenes/model/animation_script.h"

#include <gtest/gtest.h>

#include <map>

namespace ironbars::scenes::model {
namespace {

// Drops the 8 fraction bits, rounding down rather than towards zero: -832, which is -3.25, gives
// -4.
int32_t Whole(int32_t fixed) { return fixed >> 8; }

// The script from its initial state, call by call, with the milestones seen.
struct Script {
  Script() {
    clock.TimelinePhase = runtime::kModelScriptPhase;
    clock.FrameCountdown = -1;
  }
  void Call() {
    --clock.FrameCountdown;
    ++calls;
    const int16_t gateBefore = state.pose.GateAngle;
    const int32_t zBefore = state.camera.CameraPositionZ.whole;
    const int32_t yawRateBefore = state.camera.CameraYawRate;
    const uint16_t stepBefore = state.ScriptStep;
    StepModelScript(state, clock);
    // emplace leaves an existing entry alone, so a condition that stays true for many calls, such
    // as the open gate, keeps the number of its first call.
    const auto first = [this](const char* name) { milestones.emplace(name, calls); };
    // A step's work begins on the call after the one that moved on to it.
    if (state.ScriptStep != stepBefore) milestones.emplace("step " + std::to_string(state.ScriptStep), calls + 1);
    if (gateBefore == 256 && state.pose.GateAngle == 257) first("gate opening");
    if (state.pose.GateAngle == 377) first("gate open");
    if (stepBefore >= 5 && gateBefore == 377 && state.pose.GateAngle == 376) first("gate closing");
    // The test of the angle before the call leaves out a gate that was already shut. The gate
    // turns one unit per call: 376 at call 1626 becomes 256 at call 1746.
    if (stepBefore >= 5 && gateBefore != 256 && state.pose.GateAngle == 256) first("gate shut");
    // Comparing both sides of the limit catches the crossing even when the camera steps over the
    // exact value.
    if (zBefore < -80 && state.camera.CameraPositionZ.whole >= -80) first("z -80");
    if (zBefore < -44 && state.camera.CameraPositionZ.whole >= -44) first("z -44");
    if (yawRateBefore == 0 && state.camera.CameraYawRate > 0) first("turn");
    if (state.EyeColours[0] == 31) first("eyes lit");
    if (stepBefore == 5 && Whole(state.camera.CameraYaw) == 256 && state.camera.CameraYawRate == 0) first("yaw 256");
    const FigurePose& p = state.pose;
    if (stepBefore >= 5 && p.ThighAnglePlusX == 0 && p.ThighAngleMinusX == 0 && p.ShinAnglePlusX == 0 &&
        p.ShinAngleMinusX == 0) {
      first("legs at rest");
    }
    if (state.SceneEndFlag != 0) first("end");
  }
  ModelState state;
  runtime::FrameClockState clock;
  uint32_t calls = 0;
  std::map<std::string, uint32_t> milestones;
};

TEST(StepModelScript, TheFirstCallOnlyTiltsTheCameraByHalfAStep) {
  Script r;
  const ModelState before = r.state;
  r.Call();
  EXPECT_EQ(r.state.camera.CameraPitch, 190 * 256 + 128);
  EXPECT_EQ(r.state.camera.CameraYaw, before.camera.CameraYaw);
  EXPECT_EQ(r.state.camera.CameraPositionZ.whole, -380);
  EXPECT_EQ(r.state.ScriptStep, 0);
  // With the first call this makes 100 half steps, which bring the pitch from 190 to 240, where
  // braking begins; the next call then lowers the rate by 2.
  for (int i = 1; i < 100; ++i) r.Call();
  EXPECT_EQ(r.state.camera.CameraPitchRate, 128) << "no braking before pitch 240";
  r.Call();
  EXPECT_EQ(r.state.camera.CameraPitchRate, 126) << "the 101st call brakes";
}

TEST(StepModelScript, ReachesItsMilestonesOnTheirCalls) {
  // The limit of 3000 calls stops the loop if the end flag is never set; the check for the "end"
  // milestone then fails instead of the test hanging.
  Script r;
  while (r.state.SceneEndFlag == 0 && r.calls < 3000) r.Call();
  const std::map<std::string, uint32_t> expected{{"step 1", 293},     {"gate opening", 757},  {"gate open", 877},
                                                 {"z -80", 824},      {"z -44", 895},         {"turn", 1011},
                                                 {"eyes lit", 1197},  {"yaw 256", 1516},      {"gate closing", 1626},
                                                 {"gate shut", 1746}, {"legs at rest", 1720}, {"end", 1753}};
  for (const auto& [name, call] : expected) {
    ASSERT_TRUE(r.milestones.contains(name)) << name;
    EXPECT_EQ(r.milestones.at(name), call) << name;
  }
  EXPECT_EQ(r.clock.TimelinePhase, 4);
  EXPECT_EQ(r.state.ScriptStep, 7);
}

TEST(StepModelScript, TheFigureWalksTo3Point25And86Point625) {
  Script r;
  while (r.state.SceneEndFlag == 0 && r.calls < 3000) r.Call();
  // 427 steps of +64/256 in x and -32/256 in z from (-110, 140).
  const FigurePose& p = r.state.pose;
  // Whole and fraction are joined into 256ths to compare exactly: -28160 + 27328 = -832, stored as
  // whole -4 and fraction 192, since the fraction counts upwards from the rounded-down whole.
  EXPECT_EQ(p.FigurePositionX.whole * 256 + p.FigurePositionX.fraction, -110 * 256 + 427 * 64);
  EXPECT_EQ(p.FigurePositionZ.whole * 256 + p.FigurePositionZ.fraction, 140 * 256 - 427 * 32);
  EXPECT_EQ(p.FigurePositionX.whole, -4) << "-3.25 is -4 and 3/4";
  EXPECT_EQ(p.FigurePositionX.fraction, 192);
  EXPECT_EQ(p.FigurePositionZ.whole, 86);
  EXPECT_EQ(p.FigurePositionZ.fraction, 160);
  EXPECT_EQ(p.FigureTurn, 167);
  EXPECT_EQ(p.HeadAngle, 80);
  EXPECT_EQ(p.GateAngle, 256);
}

TEST(StepModelScript, TheLastTickDoesNotMoveTheCamera) {
  Script r;
  while (r.state.ScriptStep != 7) r.Call();
  // The loop stops right after the call that moved on to step 7, so the next call is the first to
  // do that step's work.
  const SceneCamera before = r.state.camera;
  r.Call();
  EXPECT_EQ(r.state.SceneEndFlag, 1);
  EXPECT_EQ(r.state.camera.CameraYaw, before.CameraYaw);
  EXPECT_EQ(r.state.camera.CameraPositionZ.whole, before.CameraPositionZ.whole);
  EXPECT_EQ(r.state.camera.CameraPositionZ.fraction, before.CameraPositionZ.fraction);
}

TEST(StepModelScript, TheRetreatPausesTheFigureForNineTicks) {
  Script r;
  while (r.state.ScriptStep != 5) r.Call();
  // A walking step adds 64/256 and so changes the fraction; checking it after each call is enough
  // to show that the figure stands still.
  const Fixed32_8 x = r.state.pose.FigurePositionX;
  for (int i = 0; i < 9; ++i) {
    r.Call();
    EXPECT_EQ(r.state.pose.FigurePositionX.fraction, x.fraction) << i;
  }
  r.Call();
  EXPECT_EQ(r.state.camera.CameraYawRate, -200);
  EXPECT_EQ(r.state.RetreatUnderway, 1);
  EXPECT_NE(r.state.pose.FigurePositionX.fraction, x.fraction) << "the tenth tick walks again";
}

}  // namespace
}  // namespace ironbars::scenes::model
