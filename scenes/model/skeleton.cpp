#include "scenes/model/skeleton.h"

#include <cassert>

#include "assets/sine_table.h"
#include "platform/bits.h"
#include "raster/fixed_point.h"

namespace ironbars::scenes::model {

namespace {

// A coordinate times a 512-scaled sine, formed exactly, shifted right
// arithmetically by 9 (toward minus infinity) and kept to 32 bits.
int32_t Scaled(int32_t coordinate, int16_t sine) { return raster::Low32((int64_t{coordinate} * sine) >> 9); }

int32_t Sum(int32_t a, int32_t b) { return WrapAdd(a, b); }
int32_t Difference(int32_t a, int32_t b) { return WrapSub(a, b); }

// Recomputes a part only when its angle changed since the last time; the
// whole 16-bit value is compared.
bool Changed(int16_t angle, int16_t& last) {
  if (angle == last) return false;
  last = angle;
  return true;
}

}  // namespace

void TurnVertices(std::span<const ModelVertex> source, int16_t angle, ModelVertex pivot,
                  std::span<ModelVertex> destination) {
  assert(destination.size() >= source.size());
  const int16_t s = assets::SineOf(angle);
  const int16_t c = assets::CosineOf(angle);
  for (size_t i = 0; i < source.size(); ++i) {
    const ModelVertex& v = source[i];
    destination[i] = {Sum(Sum(Scaled(v.x, c), Scaled(v.z, s)), pivot.x), Sum(v.y, pivot.y),
                      Sum(Difference(Scaled(v.z, c), Scaled(v.x, s)), pivot.z)};
  }
}

void SwingVertices(std::span<const ModelVertex> source, int16_t angle, ModelVertex pivot,
                   std::span<ModelVertex> destination) {
  assert(destination.size() >= source.size());
  const int16_t s = assets::SineOf(angle);
  const int16_t c = assets::CosineOf(angle);
  for (size_t i = 0; i < source.size(); ++i) {
    const ModelVertex& v = source[i];
    destination[i] = {Sum(v.x, pivot.x), Sum(Difference(Scaled(v.z, s), Scaled(v.y, c)), pivot.y),
                      Sum(Sum(Scaled(v.y, s), Scaled(v.z, c)), pivot.z)};
  }
}

void PoseFigure(ModelState& state) {
  FigurePose& pose = state.pose;
  LastAngles& last = state.last;
  const std::span<ModelVertex> figure(state.FigureVertices);
  constexpr ModelVertex kOrigin{0, 0, 0};
  constexpr ModelVertex kShoulder{0, 78, 0};
  constexpr ModelVertex kHip{0, 41, 0};
  constexpr ModelVertex kHinge{30, 0, -44};

  // Each angle is read once: the value compared is the value used.
  if (const int16_t a = pose.HeadAngle; Changed(a, last.head)) {
    TurnVertices(HeadSource, a, kOrigin, figure.subspan(kHeadSlot, 16));
  }
  if (const int16_t a = pose.ArmAnglePlusX; Changed(a, last.armPlusX)) {
    SwingVertices(ArmSourcePlusX, a, kShoulder, figure.subspan(kArmPlusXSlot, 4));
  }
  if (const int16_t a = pose.ArmAngleMinusX; Changed(a, last.armMinusX)) {
    SwingVertices(ArmSourceMinusX, a, kShoulder, figure.subspan(kArmMinusXSlot, 4));
  }
  if (const int16_t a = pose.ThighAnglePlusX; Changed(a, last.thighPlusX)) {
    SwingVertices(ThighSourcePlusX, a, kHip, figure.subspan(kThighPlusXSlot, 4));
  }
  if (const int16_t a = pose.ThighAngleMinusX; Changed(a, last.thighMinusX)) {
    SwingVertices(ThighSourceMinusX, a, kHip, figure.subspan(kThighMinusXSlot, 4));
  }
  // The shins hang from the knee's height only, taken from the thigh's
  // first and third vertices (the outer edge, in front of and behind the
  // knee); their x and z stay 0 whatever the thigh's swing.
  const auto knee = [&figure](size_t thighSlot) { return Sum(figure[thighSlot].y, figure[thighSlot + 2].y) >> 1; };
  SwingVertices(ShinSourcePlusX, pose.ShinAnglePlusX, {0, knee(kThighPlusXSlot), 0}, figure.subspan(kShinPlusXSlot, 4));
  SwingVertices(ShinSourceMinusX, pose.ShinAngleMinusX, {0, knee(kThighMinusXSlot), 0},
                figure.subspan(kShinMinusXSlot, 4));
  if (const int16_t a = pose.GateAngle; Changed(a, last.gate)) {
    TurnVertices(GateModel, a, kHinge, std::span(state.WorldVertices).subspan(kGateFirstVertex, kGateVertexCount));
  }
  const ModelVertex position{pose.FigurePositionX.whole, pose.FigurePositionY, pose.FigurePositionZ.whole};
  TurnVertices(state.FigureVertices, pose.FigureTurn, position,
               std::span(state.WorldVertices).subspan(kFigureFirstVertex, kFigureVertexCount));
}

}  // namespace ironbars::scenes::model
