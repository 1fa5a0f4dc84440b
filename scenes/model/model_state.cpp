/*
 * Seeds the vertices that have no joint angle of their own; PoseFigure computes the jointed parts
 * and the gate from the first frame.
 */
#include "scenes/model/model_state.h"

#include <algorithm>

namespace ironbars::scenes::model {

ModelState::ModelState() {
  std::copy(SceneryVertices.begin(), SceneryVertices.end(), WorldVertices.begin());
  std::copy(TorsoVertices.begin(), TorsoVertices.end(), FigureVertices.begin() + kTorsoSlot);
  std::copy(CrotchVertices.begin(), CrotchVertices.end(), FigureVertices.begin() + kCrotchSlot);
}

}  // namespace ironbars::scenes::model
