#include "scenes/model/face_pipeline.h"

#include "platform/bits.h"
#include "raster/edge_walker.h"
#include "raster/fixed_point.h"

namespace ironbars::scenes::model {

namespace {

using raster::Low32;

// Whole pixels, toward minus infinity.
int32_t SnapToPixel(int32_t sixteenths) {
  return static_cast<int32_t>(static_cast<uint32_t>(sixteenths) & ~uint32_t{0x0F});
}

// Hands a face's projected corners to the rasterizer, its corner 3 - j
// from the face's stored corner j at the screen position `place(j, p)`
// gives. False when the face is rejected: at its first corner at
// kNearestDepth or nearer (the corners before it are already handed over),
// or when it is turned away.
template <typename Place>
[[nodiscard]] bool HandOverFace(const ModelState& state, const FaceCorners& corners, FaceHandOver& handOver,
                                Place place) {
  for (size_t j = 0; j < corners.size(); ++j) {
    const ProjectedVertex& p = state.ProjectedVertices[corners[j]];
    if (p.depth <= kNearestDepth) return false;
    handOver.FaceCorners[3 - j] = place(j, p);
    handOver.FaceDepths[3 - j] = p.depth >> 4;
  }
  return Winding(handOver.FaceCorners) < 0;
}

}  // namespace

int32_t Winding(const raster::FaceCornerList& c) {
  const int64_t a = ((int64_t{c[0].x} - c[1].x) * (int64_t{c[2].y} - c[1].y)) >> 8;
  const int64_t b = ((int64_t{c[0].y} - c[1].y) * (int64_t{c[2].x} - c[1].x)) >> 8;
  return WrapSub(Low32(a), Low32(b));
}

void DrawModelFaces(const ModelState& state, FaceHandOver& handOver, raster::QuadCornerList& quadCorners,
                    raster::EdgeTables& tables, const ModelTargets& targets, raster::RowBand band) {
  // The rasterizer's corner k is the face's stored corner 3 - k; texture
  // pair k goes with rasterizer corner k.
  for (const TexturedFace& face : TexturedFaceList) {
    const TexturePattern& pattern = TexturePatterns[static_cast<size_t>(face.pattern - 1)];
    const bool shown = HandOverFace(state, face.corners, handOver, [&](size_t j, const ProjectedVertex& p) {
      quadCorners[j] = {static_cast<int16_t>(16 * pattern[j].u), static_cast<int16_t>(16 * pattern[j].v)};
      return raster::FacePoint{p.sx, p.sy};
    });
    if (!shown) continue;
    raster::WalkTexturedQuad(handOver.FaceCorners, quadCorners, handOver.FaceDepths, tables);
    raster::FillTexturedDepthSpans(targets.texture, targets.frame, targets.depth, handOver.FaceCorners, tables,
                                   raster::PixelLoops::kFast, band);
  }
  for (size_t f = 0; f < FlatFaceList.size(); ++f) {
    const FlatFace& face = FlatFaceList[f];
    handOver.FaceColour = f == kEyeFaces[0]   ? state.EyeColours[0]
                          : f == kEyeFaces[1] ? state.EyeColours[1]
                                              : face.colour;
    const bool shown = HandOverFace(state, face.corners, handOver, [](size_t, const ProjectedVertex& p) {
      return raster::FacePoint{SnapToPixel(p.sx), SnapToPixel(p.sy)};
    });
    if (!shown) continue;
    raster::WalkFlatQuad(handOver.FaceCorners, handOver.FaceDepths, tables);
    raster::FillFlatDepthSpans(targets.frame, targets.depth, handOver.FaceCorners, tables, handOver.FaceColour,
                               raster::PixelLoops::kFast, band);
  }
}

BandedFaces::BandedFaces(size_t bands) : workers_(bands), copies_(workers_.Bands() - 1) {}

void BandedFaces::Draw(const ModelState& state, FaceHandOver& handOver, raster::QuadCornerList& quadCorners,
                       raster::EdgeTables& tables, const ModelTargets& targets) {
  const size_t bands = workers_.Bands();
  for (Records& copy : copies_) copy = {handOver, quadCorners, tables};
  workers_.Run([&](size_t band) {
    const raster::RowBand rows = raster::BandOfRows(band, bands);
    if (band == 0) {
      DrawModelFaces(state, handOver, quadCorners, tables, targets, rows);
    } else {
      Records& own = copies_[band - 1];
      DrawModelFaces(state, own.handOver, own.quadCorners, own.tables, targets, rows);
    }
  });
}

}  // namespace ironbars::scenes::model
