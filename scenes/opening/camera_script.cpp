// The camera script: three fixed state machines, one step per tick.
#include "assets/sine_table.h"
#include "platform/bits.h"
#include "scenes/opening/camera.h"

namespace ironbars::scenes::opening {

namespace {

// What a line of lettering starts with once the line before it has left the
// screen: its texture rectangle (1/16 texel, in the shapes' corner order),
// the camera's position, angle and distance, and its timeline phase.
struct LineStart {
  raster::QuadCornerList corners;
  CameraPosition position;
  int16_t angle;
  int32_t distance;
  uint16_t phase;
};
constexpr LineStart kBottomLine{
    {{{16, 1088}, {2048, 1088}, {2048, 1648}, {16, 1648}}}, {1200, 1700}, -18, 6500, runtime::kBottomLinePhase};
constexpr LineStart kTopLine{
    {{{16, 16}, {3088, 16}, {3088, 496}, {16, 496}}}, {4400, 0}, -40, 3333, runtime::kTopLinePhase};

// A corner past this (1/16 pixel from the centre) is off the screen's side.
constexpr int16_t kRightEdge = raster::kCentreColumn * 16;  // 2560
constexpr int16_t kLeftEdge = -kRightEdge;
// Corner 3 at this y or above has reached the top row.
constexpr int16_t kTopEdge = -raster::kCentreRow * 16;  // -1600

// An arithmetic right shift of a 512-scaled sine, then the 16-bit add the
// position's registers did.
int16_t MoveBy(int16_t position, int16_t sine, unsigned shift) {
  return WrapAdd(position, static_cast<int16_t>(sine >> shift));
}

void StartLine(const LineStart& line, CameraState& camera, runtime::FrameClockState& clock,
               raster::QuadCornerList& quadCorners) {
  quadCorners = line.corners;
  camera.CameraPair = line.position;
  camera.CameraAngle = line.angle;
  camera.CameraDistance = line.distance;
  clock.TimelinePhase = line.phase;
}

}  // namespace

void CameraScript::CameraPhase0() {
  // The handler acts on every second tick, those leaving the countdown even.
  if ((static_cast<uint32_t>(clock_.FrameCountdown) & 1u) != 0) return;
  // Tested on the distance before this tick's growth: the turn starts once
  // the quad is small enough and stops at 66 steps.
  if (camera_.CameraDistance > 2000 && camera_.CameraAngle <= 65) {
    camera_.CameraAngle = WrapAdd<int16_t>(camera_.CameraAngle, 1);
  }
  camera_.CameraDistance = WrapAdd<int32_t>(camera_.CameraDistance, 32);
  camera_.CameraPair.x = MoveBy(camera_.CameraPair.x, assets::SineOf(camera_.CameraAngle), 3);

  if (camera_.ScreenCorners[3].x > kRightEdge) StartLine(kBottomLine, camera_, clock_, quadCorners_);
}

void CameraScript::CameraPhase1() {
  // At the fixed angle of -18 steps these come to -7, -31 and -31.
  camera_.CameraPair.x = MoveBy(camera_.CameraPair.x, assets::SineOf(camera_.CameraAngle), 4);
  camera_.CameraPair.y =
      WrapSub(camera_.CameraPair.y, static_cast<int16_t>(assets::CosineOf(camera_.CameraAngle) >> 4));
  camera_.CameraDistance = WrapSub<int32_t>(camera_.CameraDistance, 31);

  if (camera_.ScreenCorners[3].y <= kTopEdge) StartLine(kTopLine, camera_, clock_, quadCorners_);
}

void CameraScript::CameraPhase2() {
  // The hand-over to the model scene; the rest of this tick still runs.
  if (clock_.ModelSceneStarted != 0) clock_.TimelinePhase = runtime::kModelScriptPhase;
  camera_.CameraPair.x = MoveBy(camera_.CameraPair.x, assets::SineOf(camera_.CameraAngle), 3);  // -31 at -40
  camera_.CameraDistance = WrapSub<int32_t>(camera_.CameraDistance, 1);
  // The corners are no longer recomputed once the scene is over, so this
  // holds on every later tick too.
  if (camera_.ScreenCorners[2].x < kLeftEdge) clock_.FrameCountdown = -1;
}

}  // namespace ironbars::scenes::opening
