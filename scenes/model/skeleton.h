#pragma once
// The skeleton transforms: parts turned about the vertical axis or swung
// about the x axis, in integer fixed point with the sine table, and the
// figure and the gate posed into world space once per frame.

#include <cstdint>
#include <span>

#include "scenes/model/model_state.h"

namespace ironbars::scenes::model {

// x' = (x c >> 9) + (z s >> 9) + Tx, z' = (z c >> 9) - (x s >> 9) + Tz,
// y' = y + Ty.
void TurnVertices(std::span<const ModelVertex> source, int16_t angle, ModelVertex pivot,
                  std::span<ModelVertex> destination);
// y (the distance below the pivot) and z turned about the x axis:
// y' = (z s >> 9) - (y c >> 9) + Ty, z' = (y s >> 9) + (z c >> 9) + Tz,
// x' = x + Tx.
void SwingVertices(std::span<const ModelVertex> source, int16_t angle, ModelVertex pivot,
                   std::span<ModelVertex> destination);

void PoseFigure(ModelState& state);

}  // namespace ironbars::scenes::model
