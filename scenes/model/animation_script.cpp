#include "scenes/model/animation_script.h"

#include <algorithm>

#include "platform/bits.h"
#include "raster/fixed_point.h"

namespace ironbars::scenes::model {

namespace {

// Where the script changes course. Angles count 512 steps per turn; camera
// z is the whole part of the camera's position, in world units, growing
// toward the back room (the camera starts at -380, beyond the far edge of
// the lower ground).

// The tilt-up brakes once the pitch reaches 240 and ends level, at 256; the
// forward rate then ramps up to 128 and is held at 129/256 unit a tick.
constexpr int16_t kTiltBrakesFromPitch = 240;
constexpr int32_t kLevelPitch = 256;
constexpr int32_t kCruiseRampEnd = 128;
constexpr int32_t kCruiseZRate = 129;

// The fly-in: nothing changes until the camera passes z -115, short of the
// facade; from there the gate opens up to 377, the turn toward the figure
// starts at z 14 and brakes from z 53, and beyond z 60, in the back room,
// the forward motion brakes to a stop.
constexpr int32_t kGateOpensPastZ = -115;
constexpr int16_t kGateOpen = 377;
constexpr int32_t kTurnFromZ = 14;
constexpr int32_t kTurnBrakesFromZ = 53;
constexpr int32_t kStopsBeyondZ = 60;
constexpr int32_t kTurnBrakeStep = 38;  // yaw rate taken off per tick

// The figure: its eyes light up to colour 31 and its head turns to 38
// before it turns; a stride swings a thigh to 38 (and back to -50 in the
// walk that follows), and the head turns on to 80 as it comes to rest.
constexpr uint8_t kEyesLit = 31;
constexpr int16_t kHeadTurned = 38;
constexpr int16_t kStride = 38;
constexpr int16_t kHeadAtRest = 80;

// The retreat is underway once the yaw rate is below -192; the turn back
// brakes once the yaw is below 264 and ends at 256, the yaw the camera
// started at; the backing out brakes once the camera is behind the facade
// at z -80, and the gate swings back to shut, 256, once the camera is at
// z -70 or further out.
constexpr int32_t kRetreatYawRate = -192;
constexpr int16_t kTurnBackBrakesBelowYaw = 264;
constexpr int32_t kFacingYaw = 256;
constexpr int32_t kFacadeZ = -80;
constexpr int32_t kGateShutsFromZ = -70;

// Replaces the whole part of a 24.8 value, keeping its fraction.
int32_t WithWhole(int32_t fixed, int32_t whole) {
  return static_cast<int32_t>(static_cast<uint32_t>(whole) << 8 | (static_cast<uint32_t>(fixed) & 0xFFu));
}

// A 32-bit whole part with a fraction byte, moved by a signed amount in
// 1/256: the fraction's carry or borrow goes into the whole part.
void Add(Fixed32_8& value, int32_t amount256) {
  const int64_t sum = (int64_t{value.whole} * 256 + value.fraction) + amount256;
  value.whole = raster::Low32(sum >> 8);
  value.fraction = static_cast<uint8_t>(sum & 0xFF);
}

// A quarter unit toward +x, an eighth toward -z.
void WalkingStep(FigurePose& pose) {
  Add(pose.FigurePositionX, 64);
  Add(pose.FigurePositionZ, -32);
}

int16_t Plus(int16_t v, int16_t d) { return WrapAdd(v, d); }

void Integrate(SceneCamera& camera) {
  camera.CameraYaw = WrapAdd(camera.CameraYaw, camera.CameraYawRate);
  camera.CameraPitch = WrapAdd(camera.CameraPitch, camera.CameraPitchRate);
  Add(camera.CameraPositionZ, camera.CameraZRate);
}

void TiltUpThenStartForward(ModelState& s) {
  SceneCamera& c = s.camera;
  if (WholeAngle(c.CameraPitch) < kTiltBrakesFromPitch) return;
  c.CameraPitchRate -= 2;
  if (c.CameraPitchRate >= 0) return;
  c.CameraPitchRate = 0;
  c.CameraPitch = WithWhole(c.CameraPitch, kLevelPitch);
  c.CameraZRate += 1;
  if (c.CameraZRate < kCruiseRampEnd) return;
  c.CameraZRate = kCruiseZRate;
  s.ScriptStep = kFlyInAndTurnToTheFigure;
}

void FlyInAndTurnToTheFigure(ModelState& s) {
  SceneCamera& c = s.camera;
  const int32_t z = c.CameraPositionZ.whole;
  if (z <= kGateOpensPastZ) return;
  if (s.pose.GateAngle < kGateOpen) s.pose.GateAngle = Plus(s.pose.GateAngle, 1);
  if (z > kStopsBeyondZ) {
    c.CameraZRate -= 2;
    if (c.CameraZRate < 0) {
      c.CameraZRate = 0;
      s.ScriptStep = kLightTheEyesAndTurnTheHead;
    }
  }
  if (z < kTurnFromZ) return;
  if (z < kTurnBrakesFromZ) {
    c.CameraYawRate += 6;
    return;
  }
  if (c.CameraYawRate <= 0) return;
  c.CameraYawRate -= kTurnBrakeStep;
  if (c.CameraYawRate < 0) c.CameraYawRate = 0;
}

void LightTheEyesAndTurnTheHead(ModelState& s) {
  if (s.EyeColours[0] != kEyesLit) {
    const auto lit = static_cast<uint8_t>(s.EyeColours[0] + 1);
    s.EyeColours = {lit, lit};
    return;
  }
  s.pose.HeadAngle = Plus(s.pose.HeadAngle, 1);
  if (s.pose.HeadAngle >= kHeadTurned) s.ScriptStep = kTurnTheFigureAndSetOff;
}

void BringTheThighForward(ModelState& s, bool oddTick) {
  FigurePose& p = s.pose;
  WalkingStep(p);
  if (oddTick) p.ShinAnglePlusX = Plus(p.ShinAnglePlusX, 1);
  if (p.ThighAnglePlusX < kStride) {
    p.ThighAnglePlusX = Plus(p.ThighAnglePlusX, 1);
  } else {
    s.ScriptStep = kBackOutAndShutTheGate;
  }
}

void TurnTheFigureAndSetOff(ModelState& s, bool oddTick) {
  FigurePose& p = s.pose;
  WalkingStep(p);
  if (p.ThighAngleMinusX <= kStride) {
    p.ThighAngleMinusX = Plus(p.ThighAngleMinusX, 1);
    p.ShinAnglePlusX = Plus(p.ShinAnglePlusX, -1);
    p.ThighAnglePlusX = Plus(p.ThighAnglePlusX, -1);
    p.FigureTurn = Plus(p.FigureTurn, 1);
    p.HeadAngle = Plus(p.HeadAngle, -1);
    // The -x shin bends back as far as -20 while the figure turns ...
    if (p.ShinAngleMinusX > -20) p.ShinAngleMinusX = Plus(p.ShinAngleMinusX, -1);
    return;
  }
  // ... and then comes forward to 28 before the +x thigh follows.
  p.ShinAngleMinusX = Plus(p.ShinAngleMinusX, 1);
  if (p.ShinAngleMinusX < 28) return;
  // Straight on into the next step: this tick walks twice.
  s.ScriptStep = kBringTheThighForward;
  BringTheThighForward(s, oddTick);
}

void BackOutAndShutTheGate(ModelState& s, bool oddTick) {
  SceneCamera& c = s.camera;
  FigurePose& p = s.pose;
  if (s.RetreatUnderway == 0) {
    // The figure pauses while the retreat gathers speed.
    c.CameraZRate -= 17;
    c.CameraYawRate -= 20;
    if (c.CameraYawRate >= kRetreatYawRate) return;
    s.RetreatUnderway = 1;
  } else {
    if (WholeAngle(c.CameraYaw) < kTurnBackBrakesBelowYaw) {
      c.CameraYawRate += 12;
      if (c.CameraYawRate >= 0) {
        c.CameraYawRate = 0;
        c.CameraYaw = WithWhole(c.CameraYaw, kFacingYaw);
      }
    }
    if (c.CameraPositionZ.whole < kFacadeZ) {
      c.CameraZRate += 6;
      if (c.CameraZRate >= 0) {
        c.CameraZRate = 0;
        s.ScriptStep = kComeToRest;
      }
    }
  }
  if (c.CameraPositionZ.whole <= kGateShutsFromZ && p.GateAngle != kGateShut) p.GateAngle = Plus(p.GateAngle, -1);
  WalkingStep(p);
  if (s.FirstStride != 0) {
    p.ThighAngleMinusX = Plus(p.ThighAngleMinusX, -1);
    p.ShinAngleMinusX = Plus(p.ShinAngleMinusX, -1);
    p.ThighAnglePlusX = Plus(p.ThighAnglePlusX, 1);
    if (oddTick) {
      p.ShinAnglePlusX = Plus(p.ShinAnglePlusX, 1);
      if (p.ThighAnglePlusX >= kStride) {
        p.ThighAnglePlusX = kStride;
        s.FirstStride = 0;
      }
    }
    return;
  }
  // After the first stride, on every second tick: the +x leg swings back to
  // -50 while the -x thigh comes forward to 50, its shin to 12.
  if (!oddTick) return;
  if (p.ThighAnglePlusX > -50) {
    p.ThighAnglePlusX = Plus(p.ThighAnglePlusX, -1);
    if (p.ShinAnglePlusX > -50) p.ShinAnglePlusX = Plus(p.ShinAnglePlusX, -1);
  }
  p.ThighAngleMinusX = Plus(p.ThighAngleMinusX, 1);
  if (p.ThighAngleMinusX > 0) {
    p.ThighAngleMinusX = std::min<int16_t>(p.ThighAngleMinusX, 50);
    p.ShinAngleMinusX = std::min<int16_t>(Plus(p.ShinAngleMinusX, 1), 12);
  }
}

void ComeToRest(ModelState& s) {
  FigurePose& p = s.pose;
  if (p.ThighAngleMinusX != 0) p.ThighAngleMinusX = Plus(p.ThighAngleMinusX, -1);
  if (p.ThighAnglePlusX != 0) p.ThighAnglePlusX = Plus(p.ThighAnglePlusX, 1);
  if (p.ShinAngleMinusX != 0) p.ShinAngleMinusX = Plus(p.ShinAngleMinusX, -1);
  if (p.ShinAnglePlusX != 0) p.ShinAnglePlusX = Plus(p.ShinAnglePlusX, 1);
  if (p.GateAngle != kGateShut) p.GateAngle = Plus(p.GateAngle, -1);
  if (p.HeadAngle == kHeadAtRest) {
    s.ScriptStep = kEndTheScene;
  } else {
    p.HeadAngle = Plus(p.HeadAngle, 1);
  }
}

}  // namespace

void StepModelScript(ModelState& state, runtime::FrameClockState& clock) {
  // The countdown was already decremented for this tick.
  const bool oddTick = (static_cast<uint32_t>(clock.FrameCountdown) & 1u) != 0;
  switch (state.ScriptStep) {
    case kTiltUpThenStartForward:
      TiltUpThenStartForward(state);
      break;
    case kFlyInAndTurnToTheFigure:
      FlyInAndTurnToTheFigure(state);
      break;
    case kLightTheEyesAndTurnTheHead:
      LightTheEyesAndTurnTheHead(state);
      break;
    case kTurnTheFigureAndSetOff:
      TurnTheFigureAndSetOff(state, oddTick);
      break;
    case kBringTheThighForward:
      BringTheThighForward(state, oddTick);
      break;
    case kBackOutAndShutTheGate:
      BackOutAndShutTheGate(state, oddTick);
      break;
    case kComeToRest:
      ComeToRest(state);
      break;
    default:
      // kEndTheScene: no camera integration on this tick.
      state.SceneEndFlag = WrapAdd<uint8_t>(state.SceneEndFlag, 1);
      clock.TimelinePhase = runtime::kIdlePhase;
      return;
  }
  Integrate(state.camera);
}

}  // namespace ironbars::scenes::model
