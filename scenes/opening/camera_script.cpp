// The camera script: three fixed state machines, one step per tick.
#include "assets/sine_table.h"
#include "platform/bits.h"
#include "scenes/opening/camera.h"

namespace ironbars::scenes::opening {

namespace {

// Texture rectangles of the bottom and top lines, 1/16 texel, corner order
// of the shapes.
constexpr raster::QuadCornerList kBottomLineCorners{{{16, 1088}, {2048, 1088}, {2048, 1648}, {16, 1648}}};
constexpr raster::QuadCornerList kTopLineCorners{{{16, 16}, {3088, 16}, {3088, 496}, {16, 496}}};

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

}  // namespace

void CameraScript::ZoomOutMiddleLine() {
  // The handler acts on every second tick, those leaving the countdown even.
  if ((static_cast<uint32_t>(clock_.FrameCountdown) & 1u) != 0) return;
  // Tested on the distance before this tick's growth: the turn starts once
  // the quad is small enough and stops at 66 steps.
  if (camera_.CameraDistance > 2000 && camera_.CameraAngle <= 65) {
    camera_.CameraAngle = WrapAdd<int16_t>(camera_.CameraAngle, 1);
  }
  camera_.CameraDistance = WrapAdd<int32_t>(camera_.CameraDistance, 32);
  camera_.CameraPair.x = MoveBy(camera_.CameraPair.x, assets::SineOf(camera_.CameraAngle), 3);

  if (camera_.ScreenCorners[3].x > kRightEdge) {
    quadCorners_ = kBottomLineCorners;
    camera_.CameraPair = {1200, 1700};
    camera_.CameraAngle = -18;
    camera_.CameraDistance = 6500;
    clock_.TimelinePhase = runtime::kBottomLinePhase;
  }
}

void CameraScript::RaiseBottomLine() {
  // At the fixed angle of -18 steps these come to -7, -31 and -31.
  camera_.CameraPair.x = MoveBy(camera_.CameraPair.x, assets::SineOf(camera_.CameraAngle), 4);
  camera_.CameraPair.y =
      WrapSub(camera_.CameraPair.y, static_cast<int16_t>(assets::CosineOf(camera_.CameraAngle) >> 4));
  camera_.CameraDistance = WrapSub<int32_t>(camera_.CameraDistance, 31);

  if (camera_.ScreenCorners[3].y <= kTopEdge) {
    quadCorners_ = kTopLineCorners;
    camera_.CameraPair = {4400, 0};
    camera_.CameraAngle = -40;
    camera_.CameraDistance = 3333;
    clock_.TimelinePhase = runtime::kTopLinePhase;
  }
}

void CameraScript::SlideTopLineAcross() {
  // The hand-over to the model scene; the rest of this tick still runs.
  if (clock_.ModelSceneStarted != 0) clock_.TimelinePhase = runtime::kModelScriptPhase;
  camera_.CameraPair.x = MoveBy(camera_.CameraPair.x, assets::SineOf(camera_.CameraAngle), 3);  // -31 at -40
  camera_.CameraDistance = WrapSub<int32_t>(camera_.CameraDistance, 1);
  // The corners are no longer recomputed once the scene is over, so this
  // holds on every later tick too.
  if (camera_.ScreenCorners[2].x < kLeftEdge) clock_.FrameCountdown = -1;
}

}  // namespace ironbars::scenes::opening
