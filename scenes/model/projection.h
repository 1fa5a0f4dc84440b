#pragma once
// The projection: the 200 world vertices carried into camera space by the
// camera's position, pitch and yaw, then divided by their depth.

#include <cstdint>

#include "scenes/model/model_state.h"

namespace ironbars::scenes::model {

// yaw and pitch: the whole parts of the camera's angles, snapshot by the
// scene loop. Writes ProjectedVertices 0-199.
void ProjectVertices(ModelState& state, int16_t yaw, int16_t pitch);

}  // namespace ironbars::scenes::model
