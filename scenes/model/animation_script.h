#pragma once
// The model scene's choreography: a fixed state machine of eight steps, one
// call per frame-clock tick, that moves the camera by rates it accelerates
// and brakes, and the figure and the gate directly.

#include "runtime/frame_clock.h"
#include "scenes/model/model_state.h"

namespace ironbars::scenes::model {

// The script's steps, the values of ScriptStep in the order they run. Each
// step moves on to the next from inside a tick; the last ends the scene.
enum ScriptStepIndex : uint16_t {
  kTiltUpThenStartForward = 0,      // the view tilts up to level, then the camera starts forward
  kFlyInAndTurnToTheFigure = 1,     // over the platform, through the doorway, the gate opening; turn and stop
  kLightTheEyesAndTurnTheHead = 2,  // the figure's eyes light up, its head turns
  kTurnTheFigureAndSetOff = 3,      // the figure turns and starts walking
  kBringTheThighForward = 4,        // the +x thigh comes forward
  kBackOutAndShutTheGate = 5,       // the camera backs out, the gate shuts, the figure strides on
  kComeToRest = 6,                  // the legs and the gate come to rest, the head turns
  kEndTheScene = 7,                 // raises SceneEndFlag and moves the timeline on
};

// The kModelScriptPhase handler: one step per tick.
void StepModelScript(ModelState& state, runtime::FrameClockState& clock);

}  // namespace ironbars::scenes::model
