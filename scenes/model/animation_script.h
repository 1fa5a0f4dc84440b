#pragma once
// The model scene's choreography: a fixed state machine of eight steps, one
// call per frame-clock tick, that moves the camera by rates it accelerates
// and brakes, and the figure and the gate directly.

#include "runtime/frame_clock.h"
#include "scenes/model/model_state.h"

namespace ironbars::scenes::model {

// Entry 3 of the phase handler table.
void StepModelScript(ModelState& state, runtime::FrameClockState& clock);

}  // namespace ironbars::scenes::model
