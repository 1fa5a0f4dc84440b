#pragma once
// The face pipeline: each face's projected corners gathered, the face
// rejected whole when a corner is too near the camera or when it is turned
// away, and the rest handed to the edge walker and the depth-buffered
// fillers. Textured faces first, then flat ones, each in stored order.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/segment.h"
#include "raster/depth_span_filler.h"
#include "raster/quad.h"
#include "runtime/band_workers.h"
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

// What a frame's drawing leaves in the depth buffer: the depths as drawn,
// or every entry back at the far value, ready for the next frame. With
// kFar the buffer given must hold only the far value as the frame starts
// (as kFar leaves it): the depths are then nobody's but the frame's, and
// bands may draw them elsewhere.
enum class DepthAfter : uint8_t { kAsDrawn, kFar };

// The faces drawn in bands of rows side by side, with the same pixels,
// depths, hand-over records and tables as DrawModelFaces: each thread hands
// the faces over itself as it takes its first band of a frame, then each
// band walks and fills, in the same order, the faces shown that reach its
// rows, on its own tables, given the table rows its fillers read as it
// starts. The tables given get each band's own rows back at SettleTables
// (or before the next frame drawn in one pass, or on other tables): until
// then the bands' tables hold them, and the next frame's bands start from
// their own tables as they are. Between a frame drawn in bands and
// SettleTables the tables given are nobody else's to read or write. Each
// thread
// draws its bands on a frame of its own, the band's pixels copied in as it
// starts and out as it ends, and with DepthAfter::kFar on a depth buffer of
// its own, setting the band's entries back to the far value as it ends.
class BandedFaces {
 public:
  // With one thread, one band. `rowsForBands`: see kRowsForBands.
  explicit BandedFaces(size_t threads = runtime::BandWorkers::DefaultThreads(), int64_t rowsForBands = kRowsForBands);
  ~BandedFaces();
  BandedFaces(const BandedFaces&) = delete;
  BandedFaces& operator=(const BandedFaces&) = delete;

  // Start and Finish.
  void Draw(const ModelState& state, FaceHandOver& handOver, raster::QuadCornerList& quadCorners,
            raster::EdgeTables& tables, const ModelTargets& targets, DepthAfter after = DepthAfter::kAsDrawn);
  // A frame in two halves: Start returns with the hand-over records given
  // filled and every band taken, the caller's drawn; Finish once every band
  // is drawn. In between the caller may let the machine run on (its
  // handlers may change the state, all but its projected vertices; the eye
  // colours are taken at Start), but the targets and tables given, and the
  // state's projected vertices, are the bands' until Finish.
  void Start(const ModelState& state, FaceHandOver& handOver, raster::QuadCornerList& quadCorners,
             raster::EdgeTables& tables, const ModelTargets& targets, DepthAfter after = DepthAfter::kAsDrawn);
  void Finish();
  // The last frame's table rows into the tables it was drawn on, where
  // they are still the bands' own; the tables are then the caller's again,
  // to read or change, and the next frame's bands start from them.
  void SettleTables();
  size_t Threads() const { return workers_.Threads(); }
  // From the next frame on.
  void SetRowsForBands(int64_t rows) { rowsForBands_ = rows; }
  // The bands a frame is drawn in on `threads` threads: one for each, the
  // same rows frame after frame, but at least kFewestBands, so that on a
  // few threads one the system is slow to run leaves a band to the others.
  // Each band walks the edges of every face that reaches it, so more bands
  // than threads cost more than they even out: on the scene's worst frame
  // (script call 800), taken in turn in one run on a 15-core machine, 8
  // bands on 8 threads drew in 27 us against 29 us for 16 bands and 31 us
  // for 12; 12 bands on 12 threads in 23 us against 25 us for 24; on 4
  // threads 8 and 16 bands alike.
  static constexpr size_t kFewestBands = 8;
  static constexpr size_t BandsFor(size_t threads) {
    return threads > 1 ? std::clamp(threads, kFewestBands, runtime::BandWorkers::kMostBands) : 1;
  }
  // A frame whose shown faces span fewer screen rows than this, summed, is
  // drawn in one pass on the calling thread: its work is less than what
  // moving the frame's and the depth buffer's lines between the cores'
  // caches costs. Measured on the model scene's frames: 93 small faces over
  // 600 rows drew in 35 us on one thread and 70-80 us in bands; 33 faces
  // over 1,900 rows in 128 us and 80-95 us; 85 faces over 6,600 rows in
  // 280 us and 165-195 us.
  static constexpr int64_t kRowsForBands = 1'200;

 private:
  // A face handed over and not rejected: its records as handed over.
  struct ShownFace {
    raster::FaceCornerList corners;
    raster::QuadCornerList texture;  // textured faces
    raster::FaceDepthList depths;
    uint8_t colour;  // flat faces
    bool textured;
  };
  // What a thread keeps of its own: no thread writes what another reads
  // while the bands are drawn.
  // - This frame's shown faces, in draw order, and the hand-over records it
  //   used: one list written by the caller and read by all cost more in
  //   cache lines moved between the cores than the hand-over itself.
  // - With DepthAfter::kFar, the depth buffer its bands are drawn on, at
  //   the far value between bands. On the given buffer, a band drawn by
  //   another thread than the frame before (the threads take each other's
  //   bands to even out their work) first pulled its depth entries over
  //   from the other core; measured on the scene's worst frame, the bands'
  //   work summed over the threads fell by a quarter.
  // - The frame its bands are drawn on. Drawn on the frame given, whose
  //   lines the caller reads once the frame is done (to copy it to the
  //   screen), the spans' scattered writes each waited for a line to be
  //   taken back from the caller's core; one copy of the band's bytes out
  //   writes them in order, many lines at a time. Measured on the scene's
  //   worst frame: 13% less time.
  // Both are allocated by the thread as it first needs them.
  struct alignas(runtime::kCacheLine) BandThread {
    uint64_t frame = 0;  // the frame the list is of
    std::vector<ShownFace> shown;
    FaceHandOver handOver;
    raster::QuadCornerList quadCorners{};
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> depth;
  };

  // Hands this frame's faces over into a thread's own list, with the
  // hand-over records given; the screen rows the shown faces span, summed.
  int64_t ListShownFaces(BandThread& faces, FaceHandOver& handOver, raster::QuadCornerList& quadCorners);
  // One band of the frame Start began, on thread `thread`.
  void DrawBand(size_t band, size_t thread);

  runtime::BandWorkers workers_;
  int64_t rowsForBands_;
  uint64_t frame_ = 0;                      // frames drawn
  std::vector<raster::EdgeTables> tables_;  // one a band
  std::vector<BandThread> threads_;         // one a thread, the caller's first
  // The tables the last frame was drawn on in bands, while they lag behind
  // the bands' own (until SettleTables).
  raster::EdgeTables* behind_ = nullptr;
  // The frame Start began, for its bands.
  const ModelState* frameState_ = nullptr;
  std::array<uint8_t, 2> eyeColours_{};
  std::optional<ModelTargets> targets_;
  DepthAfter after_ = DepthAfter::kAsDrawn;
  raster::EdgeTables* givenTables_ = nullptr;
  bool fromBands_ = false;  // the bands start from their own tables
  std::function<void(size_t, size_t)> drawBand_;
};

}  // namespace ironbars::scenes::model
