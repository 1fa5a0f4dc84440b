#pragma once
// The model scene's variables with their values at load: the figure's pose
// and the gate, the parts' last computed angles, the camera, the script's
// state, and the working arrays of vertices.

#include <array>
#include <cstdint>

#include "raster/fixed_point.h"
#include "scenes/model/model_data.h"

namespace ironbars::scenes::model {

// A signed 32-bit whole part with an unsigned 8-bit fraction.
struct Fixed32_8 {
  int32_t whole = 0;
  uint8_t fraction = 0;
};

// The gate's angle when it is shut, as it is at load.
inline constexpr int16_t kGateShut = 256;

struct FigurePose {
  int16_t FigureTurn = 128;
  int16_t HeadAngle = 0;
  int16_t ArmAnglePlusX = 0;
  int16_t ArmAngleMinusX = 0;
  int16_t ThighAnglePlusX = 0;
  int16_t ThighAngleMinusX = 0;
  int16_t ShinAnglePlusX = 0;
  int16_t ShinAngleMinusX = 0;
  int16_t GateAngle = kGateShut;
  Fixed32_8 FigurePositionX{-110, 0};
  int32_t FigurePositionY = -9;
  Fixed32_8 FigurePositionZ{140, 0};
};

// The angle each part was last computed at; at load a value no initial
// angle has, so the first frame computes every part.
struct LastAngles {
  int16_t head = 12;
  int16_t armPlusX = 12;
  int16_t armMinusX = 12;
  int16_t thighPlusX = 24;
  int16_t thighMinusX = 24;
  int16_t gate = 12;
};

// The angle a 24.8 camera angle stands for: its whole part, as a 16-bit
// angle (512 steps per turn).
constexpr int16_t WholeAngle(int32_t fixed) { return raster::Low16(fixed >> 8); }

struct SceneCamera {
  int32_t CameraYaw = 256 << 8;    // 24.8: the whole part is the angle
  int32_t CameraPitch = 190 << 8;  // 24.8
  int32_t CameraPositionX = 0;
  int32_t CameraPositionY = 40;
  Fixed32_8 CameraPositionZ{-380, 0};
  int32_t CameraYawRate = 0;      // 1/256 step per tick
  int32_t CameraPitchRate = 128;  // half a step per tick
  int32_t CameraZRate = 0;        // 1/256 unit per tick
};

struct ProjectedVertex {
  int32_t sx;     // 1/16 pixel from the screen centre, right
  int32_t sy;     // 1/16 pixel from the screen centre, down
  int32_t depth;  // eight times the distance along the view; never 0
};

inline constexpr size_t kProjectedSlots = 256;

struct ModelState {
  ModelState();

  FigurePose pose;
  LastAngles last;
  SceneCamera camera;
  uint16_t ScriptStep = 0;
  uint8_t SceneEndFlag = 0;
  // The colour bytes of the two eye faces; the first is EyeColour.
  std::array<uint8_t, 2> EyeColours{3, 3};
  uint8_t RetreatUnderway = 0;
  uint8_t FirstStride = 1;

  std::array<ModelVertex, kFigureVertexCount> FigureVertices{};
  std::array<ModelVertex, kWorldVertexCount> WorldVertices{};
  std::array<ProjectedVertex, kProjectedSlots> ProjectedVertices{};
};

}  // namespace ironbars::scenes::model
