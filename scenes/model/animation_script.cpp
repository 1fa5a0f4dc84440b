#include "scenes/model/animation_script.h"

#include <algorithm>

#include "platform/bits.h"
#include "raster/fixed_point.h"

namespace ironbars::scenes::model {

namespace {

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
  if (WholeAngle(c.CameraPitch) < 240) return;
  c.CameraPitchRate -= 2;
  if (c.CameraPitchRate >= 0) return;
  c.CameraPitchRate = 0;
  c.CameraPitch = WithWhole(c.CameraPitch, 256);
  c.CameraZRate += 1;
  if (c.CameraZRate < 128) return;
  c.CameraZRate = 129;
  s.ScriptStep = kFlyInAndTurnToTheFigure;
}

void FlyInAndTurnToTheFigure(ModelState& s) {
  SceneCamera& c = s.camera;
  const int32_t z = c.CameraPositionZ.whole;
  if (z <= -115) return;
  if (s.pose.GateAngle <= 376) s.pose.GateAngle = Plus(s.pose.GateAngle, 1);
  if (z > 60) {
    c.CameraZRate -= 2;
    if (c.CameraZRate < 0) {
      c.CameraZRate = 0;
      s.ScriptStep = kLightTheEyesAndTurnTheHead;
    }
  }
  if (z < 14) return;
  if (z < 53) {
    c.CameraYawRate += 6;
    return;
  }
  if (c.CameraYawRate <= 0) return;
  c.CameraYawRate -= 38;
  if (c.CameraYawRate < 0) c.CameraYawRate = 0;
}

void LightTheEyesAndTurnTheHead(ModelState& s) {
  if (s.EyeColours[0] != 31) {
    const auto lit = static_cast<uint8_t>(s.EyeColours[0] + 1);
    s.EyeColours = {lit, lit};
    return;
  }
  s.pose.HeadAngle = Plus(s.pose.HeadAngle, 1);
  if (s.pose.HeadAngle >= 38) s.ScriptStep = kTurnTheFigureAndSetOff;
}

void BringTheThighForward(ModelState& s, bool oddTick) {
  FigurePose& p = s.pose;
  WalkingStep(p);
  if (oddTick) p.ShinAnglePlusX = Plus(p.ShinAnglePlusX, 1);
  if (p.ThighAnglePlusX < 38) {
    p.ThighAnglePlusX = Plus(p.ThighAnglePlusX, 1);
  } else {
    s.ScriptStep = kBackOutAndShutTheGate;
  }
}

void TurnTheFigureAndSetOff(ModelState& s, bool oddTick) {
  FigurePose& p = s.pose;
  WalkingStep(p);
  if (p.ThighAngleMinusX <= 38) {
    p.ThighAngleMinusX = Plus(p.ThighAngleMinusX, 1);
    p.ShinAnglePlusX = Plus(p.ShinAnglePlusX, -1);
    p.ThighAnglePlusX = Plus(p.ThighAnglePlusX, -1);
    p.FigureTurn = Plus(p.FigureTurn, 1);
    p.HeadAngle = Plus(p.HeadAngle, -1);
    if (p.ShinAngleMinusX > -20) p.ShinAngleMinusX = Plus(p.ShinAngleMinusX, -1);
    return;
  }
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
    if (c.CameraYawRate >= -192) return;
    s.RetreatUnderway = 1;
  } else {
    if (WholeAngle(c.CameraYaw) < 264) {
      c.CameraYawRate += 12;
      if (c.CameraYawRate >= 0) {
        c.CameraYawRate = 0;
        c.CameraYaw = WithWhole(c.CameraYaw, 256);
      }
    }
    if (c.CameraPositionZ.whole < -80) {
      c.CameraZRate += 6;
      if (c.CameraZRate >= 0) {
        c.CameraZRate = 0;
        s.ScriptStep = kComeToRest;
      }
    }
  }
  if (c.CameraPositionZ.whole <= -70 && p.GateAngle != 256) p.GateAngle = Plus(p.GateAngle, -1);
  WalkingStep(p);
  if (s.FirstStride != 0) {
    p.ThighAngleMinusX = Plus(p.ThighAngleMinusX, -1);
    p.ShinAngleMinusX = Plus(p.ShinAngleMinusX, -1);
    p.ThighAnglePlusX = Plus(p.ThighAnglePlusX, 1);
    if (oddTick) {
      p.ShinAnglePlusX = Plus(p.ShinAnglePlusX, 1);
      if (p.ThighAnglePlusX >= 38) {
        p.ThighAnglePlusX = 38;
        s.FirstStride = 0;
      }
    }
    return;
  }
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
  if (p.GateAngle != 256) p.GateAngle = Plus(p.GateAngle, -1);
  if (p.HeadAngle == 80) {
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
