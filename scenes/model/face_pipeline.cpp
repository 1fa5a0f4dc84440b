#include "scenes/model/face_pipeline.h"

#include <algorithm>
#include <utility>

#include "platform/bits.h"
#include "raster/depth_bands.h"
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

namespace {

// Hands every face over in turn, textured faces first, then flat ones,
// each in stored order, and calls shown(textured) for each face not
// rejected, with its records in `handOver` and, for a textured face, its
// texture corners in `quadCorners`. The rasterizer's corner k is the face's
// stored corner 3 - k; texture pair k goes with rasterizer corner k.
template <typename Shown>
void HandOverFaces(const ModelState& state, std::array<uint8_t, 2> eyeColours, FaceHandOver& handOver,
                   raster::QuadCornerList& quadCorners, Shown shown) {
  for (const TexturedFace& face : TexturedFaceList) {
    const TexturePattern& pattern = TexturePatterns[static_cast<size_t>(face.pattern - 1)];
    const bool isShown = HandOverFace(state, face.corners, handOver, [&](size_t j, const ProjectedVertex& p) {
      quadCorners[j] = {static_cast<int16_t>(16 * pattern[j].u), static_cast<int16_t>(16 * pattern[j].v)};
      return raster::FacePoint{p.sx, p.sy};
    });
    if (isShown) shown(true);
  }
  for (size_t f = 0; f < FlatFaceList.size(); ++f) {
    const FlatFace& face = FlatFaceList[f];
    handOver.FaceColour = f == kEyeFaces[0] ? eyeColours[0] : f == kEyeFaces[1] ? eyeColours[1] : face.colour;
    const bool isShown = HandOverFace(state, face.corners, handOver, [](size_t, const ProjectedVertex& p) {
      return raster::FacePoint{SnapToPixel(p.sx), SnapToPixel(p.sy)};
    });
    if (isShown) shown(false);
  }
}

// One face walked and filled, where it reaches the band's rows.
void DrawFace(bool textured, const raster::FaceCornerList& corners, const raster::QuadCornerList& texture,
              const raster::FaceDepthList& depths, uint8_t colour, raster::EdgeTables& tables,
              const ModelTargets& targets, raster::RowBand band) {
  if (!raster::FaceReachesBand(corners, band)) return;
  if (textured) {
    raster::WalkTexturedQuad(corners, texture, depths, tables, raster::RowsRead(band));
    raster::FillTexturedDepthSpans(targets.texture, targets.frame, targets.depth, corners, tables,
                                   raster::PixelLoops::kFast, band);
  } else {
    raster::WalkFlatQuad(corners, depths, tables, raster::RowsRead(band));
    raster::FillFlatDepthSpans(targets.frame, targets.depth, corners, tables, colour, raster::PixelLoops::kFast, band);
  }
}

// Rows first to last of both sides' tables, every member.
void CopyTableRows(const raster::EdgeTables& from, raster::EdgeTables& to, int32_t first, int32_t last) {
  const auto at = static_cast<size_t>(first);
  const auto count = static_cast<size_t>(last + 1 - first);
  for (const auto& [source, target] : {std::pair{&from.left, &to.left}, std::pair{&from.right, &to.right}}) {
    std::copy_n(source->x.begin() + at, count, target->x.begin() + at);
    std::copy_n(source->u.begin() + at, count, target->u.begin() + at);
    std::copy_n(source->v.begin() + at, count, target->v.begin() + at);
    std::copy_n(source->depth.begin() + at, count, target->depth.begin() + at);
  }
}

void CopyBytes(std::span<const uint8_t> from, std::span<uint8_t> to, raster::ByteRange bytes) {
  std::copy(from.begin() + static_cast<std::ptrdiff_t>(bytes.first),
            from.begin() + static_cast<std::ptrdiff_t>(bytes.end),
            to.begin() + static_cast<std::ptrdiff_t>(bytes.first));
}

// The screen rows a face's corners span.
int64_t ScreenRowsOf(const raster::FaceCornerList& corners) {
  const auto [lowest, highest] = std::minmax_element(
      corners.begin(), corners.end(), [](raster::FacePoint a, raster::FacePoint b) { return a.y < b.y; });
  const int32_t top = std::max(raster::RowOf(lowest->y), 0);
  const int32_t bottom = std::min(raster::RowOf(highest->y), raster::kScreenRows);
  return std::max(bottom - top, 0);
}

}  // namespace

void DrawModelFaces(const ModelState& state, FaceHandOver& handOver, raster::QuadCornerList& quadCorners,
                    raster::EdgeTables& tables, const ModelTargets& targets) {
  HandOverFaces(state, state.EyeColours, handOver, quadCorners, [&](bool textured) {
    DrawFace(textured, handOver.FaceCorners, quadCorners, handOver.FaceDepths, handOver.FaceColour, tables, targets,
             {});
  });
}

BandedFaces::BandedFaces(size_t threads, int64_t rowsForBands)
    : workers_(threads),
      rowsForBands_(rowsForBands),
      tables_(BandsFor(workers_.Threads())),
      threads_(workers_.Threads()),
      drawBand_([this](size_t band, size_t thread) { DrawBand(band, thread); }) {
  for (BandThread& thread : threads_) thread.shown.reserve(TexturedFaceList.size() + FlatFaceList.size());
}

BandedFaces::~BandedFaces() { workers_.Wait(); }

int64_t BandedFaces::ListShownFaces(BandThread& faces, FaceHandOver& handOver, raster::QuadCornerList& quadCorners) {
  faces.frame = frame_;
  faces.shown.clear();
  int64_t rows = 0;
  HandOverFaces(*frameState_, eyeColours_, handOver, quadCorners, [&](bool textured) {
    faces.shown.push_back({handOver.FaceCorners, quadCorners, handOver.FaceDepths, handOver.FaceColour, textured});
    rows += ScreenRowsOf(handOver.FaceCorners);
  });
  return rows;
}

void BandedFaces::Draw(const ModelState& state, FaceHandOver& handOver, raster::QuadCornerList& quadCorners,
                       raster::EdgeTables& tables, const ModelTargets& targets, DepthAfter after) {
  Start(state, handOver, quadCorners, tables, targets, after);
  Finish();
}

void BandedFaces::Start(const ModelState& state, FaceHandOver& handOver, raster::QuadCornerList& quadCorners,
                        raster::EdgeTables& tables, const ModelTargets& targets, DepthAfter after) {
  Finish();
  const size_t bands = tables_.size();
  const auto drawnInOnePass = [&] {
    if (after == DepthAfter::kFar) std::fill(targets.depth.begin(), targets.depth.end(), uint8_t{0xFF});
  };
  if (bands == 1) {
    DrawModelFaces(state, handOver, quadCorners, tables, targets);
    drawnInOnePass();
    return;
  }
  // What the bands draw from, kept for them: the eye colours as they stand
  // now, since the machine's handlers may change them before Finish.
  ++frame_;
  frameState_ = &state;
  eyeColours_ = state.EyeColours;
  targets_ = targets;
  after_ = after;
  // The hand-over on this thread into its own list: the records given come
  // out as one pass leaves them.
  BandThread& mine = threads_[0];
  if (ListShownFaces(mine, handOver, quadCorners) < rowsForBands_) {
    SettleTables();
    for (const ShownFace& face : mine.shown) {
      DrawFace(face.textured, face.corners, face.texture, face.depths, face.colour, tables, targets, {});
    }
    drawnInOnePass();
    return;
  }
  // After a frame in bands on these tables, each band's tables hold the
  // rows its fillers read as one pass would have left them: its walks wrote
  // those rows for the same faces in the same order (every face whose edges
  // reach the row above the band reaches the band), and the rows they did
  // not write kept what the frame before left.
  fromBands_ = behind_ == &tables;
  if (!fromBands_) SettleTables();
  givenTables_ = &tables;
  workers_.Start(bands, drawBand_);
  behind_ = &tables;
}

void BandedFaces::Finish() { workers_.Wait(); }

void BandedFaces::DrawBand(size_t band, size_t thread) {
  BandThread& own = threads_[thread];
  if (own.frame != frame_) ListShownFaces(own, own.handOver, own.quadCorners);
  const raster::RowBand rows = raster::BandOfRows(band, tables_.size());
  const ModelTargets& given = *targets_;
  ModelTargets drawOn = given;
  if (own.pixels.empty()) own.pixels.resize(platform::kBlockBytes);
  drawOn.frame = std::span<uint8_t, platform::kBlockBytes>(own.pixels);
  const raster::ByteRange pixels = raster::PixelBytesOf(rows);
  CopyBytes(given.frame, drawOn.frame, pixels);
  if (after_ == DepthAfter::kFar) {
    if (own.depth.empty()) own.depth.assign(raster::kDepthBufferBytes, uint8_t{0xFF});
    drawOn.depth = std::span<uint8_t, raster::kDepthBufferBytes>(own.depth);
  }
  raster::EdgeTables& bandTables = tables_[band];
  if (!fromBands_) {
    const raster::TableRows read = raster::RowsRead(rows);
    CopyTableRows(*givenTables_, bandTables, read.first, read.last);
  }
  for (const ShownFace& face : own.shown) {
    DrawFace(face.textured, face.corners, face.texture, face.depths, face.colour, bandTables, drawOn, rows);
  }
  if (after_ == DepthAfter::kFar) raster::ResetDepthOfBand(drawOn.depth, rows);
  CopyBytes(drawOn.frame, given.frame, pixels);
}

void BandedFaces::SettleTables() {
  Finish();
  if (behind_ == nullptr) return;
  // Each band's tables hold the last values of its own rows.
  const size_t bands = tables_.size();
  for (size_t band = 0; band < bands; ++band) {
    const raster::RowBand rows = raster::BandOfRows(band, bands);
    CopyTableRows(tables_[band], *behind_, rows.first, raster::LastTableRow(rows));
  }
  // The tables are the caller's again: the next frame's bands start from them.
  behind_ = nullptr;
}

}  // namespace ironbars::scenes::model
