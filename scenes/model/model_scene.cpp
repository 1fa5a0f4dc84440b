#include "scenes/model/model_scene.h"

#include <algorithm>
#include <optional>

#include "assets/lettering_texture.h"
#include "platform/ports.h"
#include "scenes/model/animation_script.h"
#include "scenes/model/model_setup.h"
#include "scenes/model/projection.h"
#include "scenes/model/skeleton.h"

namespace ironbars::scenes::model {

void ModelScene::StepModelScript() { model::StepModelScript(state, clock_); }

void ModelScene::PresentModelFrame(const SceneBuffers& buffers, DepthAfter drawn) {
  // Each frame is drawn on a depth buffer holding only the far value. The
  // scene's frames leave it so (DepthAfter::kFar), band by band on the cores
  // that drew them (on depth buffers of their own), rather than here on this
  // one, which would pull all 128 KB into its cache once a frame. The second half's rows start at
  // offset 64,000 and wrap round to 0, so the whole block is set rather than
  // the first 64,000 bytes of each half.
  if (drawn != DepthAfter::kFar) std::fill(buffers.depth.begin(), buffers.depth.end(), uint8_t{0xFF});
  // No wait for the retrace: the frame rate is whatever the pipeline makes.
  pc_.CopyToScreen(buffers.frame.first<platform::kScreenBytes>());
}

uint8_t ModelScene::RunModelScene(const SceneBuffers& buffers) {
  // The palette first: the texture then takes over the whole work buffer.
  const auto palette = buffers.work.first<runtime::kPaletteBytes>();
  BuildModelPalette(palette_, palette);
  runtime::UploadPalette(pc_, palette);
  BuildModelTexture(assets::LetteringTexture, buffers.work);
  std::fill(buffers.depth.begin(), buffers.depth.end(), uint8_t{0xFF});

  const ModelTargets targets{buffers.work, buffers.frame, buffers.depth};
  // The threads that draw the frames' bands live as long as the scene.
  BandedFaces faces;
  std::optional<uint8_t> ended;
  while (!ended) {
    PoseFigure(state);
    // One snapshot of the angles per frame: their whole parts.
    const int16_t yaw = WholeAngle(state.camera.CameraYaw);
    const int16_t pitch = WholeAngle(state.camera.CameraPitch);
    ProjectVertices(state, yaw, pitch);
    // The machine runs on to the frame's copy while the other threads
    // finish their bands.
    faces.Start(state, handOver, quadCorners_, tables_, targets, DepthAfter::kFar);
    pc_.AwaitScreenCopy();
    faces.Finish();
    PresentModelFrame(buffers, DepthAfter::kFar);
    if (state.SceneEndFlag != 0) {
      ended = kEndedByScript;
    } else if (pc_.In8(platform::port::kKeyboardData) == platform::kScanEscape) {
      ended = kEndedByEsc;
    }
  }
  // The edge tables outlive the scene.
  faces.SettleTables();
  return *ended;
}

}  // namespace ironbars::scenes::model
