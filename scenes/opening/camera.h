#pragma once
// The opening scene's camera: the state the camera script moves on each
// frame-clock tick, the script's three phase handlers (one per line of
// lettering) and the transform that turns the state into the quad's screen
// corners once per frame.

#include <array>
#include <cstdint>

#include "raster/quad.h"
#include "runtime/frame_clock.h"

namespace ironbars::scenes::opening {

// Screen position of the quad's centre in 1/16 pixel from the screen centre.
// The pair is written and read as a whole, as one 32-bit value was.
struct CameraPosition {
  int16_t x = 0;
  int16_t y = 0;
};

struct CameraState {
  int16_t CameraAngle = 0;                   // 512 steps per turn; positive turns clockwise on screen
  int32_t CameraDistance = 300;              // one shape unit covers 4096 / CameraDistance pixels
  CameraPosition CameraPair{};               // CameraX, CameraY
  raster::ScreenCornerList ScreenCorners{};  // the last transform's corners, 1/16 pixel
};

// The frame clock's handlers for the opening phases, kMiddleLinePhase to
// kTopLinePhase. Each acts in the timer interrupt, after the tick has
// counted FrameCountdown down, and ends with its exit test against the
// corners the last frame drew.
class CameraScript {
 public:
  CameraScript(CameraState& camera, runtime::FrameClockState& clock, raster::QuadCornerList& quadCorners)
      : camera_(camera), clock_(clock), quadCorners_(quadCorners) {}

  // The handlers keep the intro's own names, numbered by the phase they run
  // in; each comment says what the camera does then.
  //
  // Phase 0, the middle line: zooms out on every second tick, then turns and
  // drifts right.
  void CameraPhase0();
  // Phase 1, the bottom line: rises and grows.
  void CameraPhase1();
  // Phase 2, the top line: slides in from the right and out to the left;
  // ends the scene, and hands the timeline to the model scene once that has
  // started.
  void CameraPhase2();

 private:
  CameraState& camera_;
  runtime::FrameClockState& clock_;
  raster::QuadCornerList& quadCorners_;
};

// The quad's shape per line of lettering, indexed by the line's timeline
// phase: corners top-left, top-right, bottom-right, bottom-left in shape
// units (y down).
using QuadShape = std::array<raster::ScreenPoint, 4>;
inline constexpr std::array<QuadShape, 3> QuadShapeTable{{
    {{{-72, -14}, {72, -14}, {72, 14}, {-72, 14}}},
    {{{-64, -19}, {64, -19}, {64, 19}, {-64, 19}}},
    // Corner 1 is 95, not 97: this shape is a slight trapezoid.
    {{{-97, -15}, {95, -15}, {97, 15}, {-97, 15}}},
}};

// Turns, scales and places the current line's shape into
// camera.ScreenCorners. Only for the opening phases, kMiddleLinePhase to
// kTopLinePhase.
void TransformQuadCorners(CameraState& camera, uint16_t timelinePhase);

}  // namespace ironbars::scenes::opening
