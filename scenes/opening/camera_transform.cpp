// The camera transform: shape units turned by the camera angle, scaled by
// 1 / CameraDistance and placed at the camera position.
#include "assets/sine_table.h"
#include "platform/bits.h"
#include "raster/fixed_point.h"
#include "scenes/opening/camera.h"

namespace ironbars::scenes::opening {

namespace {

// A signed product of a shape coordinate and a 512-scaled sine, shifted
// right arithmetically by 5 and kept to 16 bits: the turned coordinate in
// 1/16 shape unit.
int16_t TurnTerm(int16_t coordinate, int16_t sine) {
  const int32_t product = int32_t{coordinate} * int32_t{sine};
  return raster::Low16(product >> 5);
}

// 4096 t / d in 32 bits, the dividend sign-filled, the quotient truncated
// toward zero and kept to 16 bits.
int16_t Scale(int16_t turned, int32_t distance) {
  return raster::Low16(raster::TruncatingDivide(raster::SignFilledShift(turned, 12), distance));
}

}  // namespace

void TransformQuadCorners(CameraState& camera, uint16_t timelinePhase) {
  const CameraPosition position = camera.CameraPair;  // one snapshot for all four corners
  const QuadShape& shape = QuadShapeTable.at(timelinePhase);
  const int16_t s = assets::SineOf(camera.CameraAngle);
  const int16_t c = assets::CosineOf(camera.CameraAngle);

  // First pass: the turned corners. A tick between the passes would see
  // these, which stay within +-1792 and meet no exit test of the script.
  for (size_t i = 0; i < shape.size(); ++i) {
    const raster::ScreenPoint p = shape[i];
    camera.ScreenCorners[i] = {WrapSub(TurnTerm(p.x, c), TurnTerm(p.y, s)),
                               WrapAdd(TurnTerm(p.x, s), TurnTerm(p.y, c))};
  }
  // Second pass: scaled and placed, wrapping at 16 bits.
  const int32_t d = camera.CameraDistance;
  for (raster::ScreenPoint& corner : camera.ScreenCorners) {
    corner = {WrapAdd(Scale(corner.x, d), position.x), WrapAdd(Scale(corner.y, d), position.y)};
  }
}

}  // namespace ironbars::scenes::opening
