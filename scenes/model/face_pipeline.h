#pragma once
// The face pipeline: each face's projected corners gathered, the face
// rejected whole when a corner is too near the camera or when it is turned
// away, and the rest handed to the edge walker and the depth-buffered
// fillers. Textured faces first, then flat ones, each in stored order.

#include <cstdint>
#include <span>

#include "platform/segment.h"
#include "raster/depth_span_filler.h"
#include "raster/quad.h"
#include "scenes/model/model_state.h"

namespace ironbars::scenes::model {

// The rasterizer's face hand-over records.
struct FaceHandOver {
  raster::FaceCornerList FaceCorners{};
  raster::FaceDepthList FaceDepths{};
  uint8_t FaceColour = 0;
};

// A corner at this depth or nearer rejects its face.
inline constexpr int32_t kNearestDepth = 16;

// The winding of the rasterizer's corners 0, 1, 2: negative is clockwise on
// the screen (drawn); each product shifted by 8 separately.
int32_t Winding(const raster::FaceCornerList& corners);

struct ModelTargets {
  std::span<const uint8_t, platform::kBlockBytes> texture;
  std::span<uint8_t, platform::kBlockBytes> frame;
  std::span<uint8_t, raster::kDepthBufferBytes> depth;
};

void DrawModelFaces(const ModelState& state, FaceHandOver& handOver, raster::QuadCornerList& quadCorners,
                    raster::EdgeTables& tables, const ModelTargets& targets);

}  // namespace ironbars::scenes::model
