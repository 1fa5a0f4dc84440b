#pragma once
// The model scene as the scene sequence runs it: palette and texture set up
// once, then frames posed, projected, drawn and presented as fast as the
// machine allows, while the script moves everything on the ticks.

#include <cstdint>
#include <span>

#include "platform/pc.h"
#include "platform/segment.h"
#include "raster/depth_span_filler.h"
#include "runtime/frame_clock.h"
#include "runtime/palette.h"
#include "scenes/model/face_pipeline.h"
#include "scenes/model/model_state.h"

namespace ironbars::scenes::model {

inline constexpr uint8_t kEndedByEsc = 1;
inline constexpr uint8_t kEndedByScript = 255;

struct SceneBuffers {
  std::span<uint8_t, platform::kBlockBytes> work;
  std::span<uint8_t, platform::kBlockBytes> frame;
  std::span<uint8_t, raster::kDepthBufferBytes> depth;
};

class ModelScene {
 public:
  ModelScene(platform::Pc& pc, runtime::FrameClockState& clock, runtime::PaletteToolkit& palette,
             raster::QuadCornerList& quadCorners, raster::EdgeTables& tables)
      : pc_(pc), clock_(clock), palette_(palette), quadCorners_(quadCorners), tables_(tables) {}

  // 1 when Esc ended it, 255 when the script did.
  [[nodiscard]] uint8_t RunModelScene(const SceneBuffers& buffers);
  // The frame clock's kModelScriptPhase handler.
  void StepModelScript();
  // Resets the depth buffer to the far value and copies the picture out.
  // `drawn`: what the frame's drawing left in the depth buffer; kFar needs
  // no reset here.
  void PresentModelFrame(const SceneBuffers& buffers, DepthAfter drawn = DepthAfter::kAsDrawn);

  ModelState state;
  FaceHandOver handOver;

 private:
  platform::Pc& pc_;
  runtime::FrameClockState& clock_;
  runtime::PaletteToolkit& palette_;
  raster::QuadCornerList& quadCorners_;
  raster::EdgeTables& tables_;
};

}  // namespace ironbars::scenes::model
