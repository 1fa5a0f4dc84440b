#pragma once
// One frame of the opening scene: the previous picture magnified by 8/7
// about the centre, noise at the centre, a smoothing and darkening
// neighbourhood filter, the lettered quad on top, then the copy to the
// screen. Run once per video frame, it makes the lettering's trails stream
// outward and fade.

#include <array>
#include <cstdint>
#include <span>

#include "platform/pc.h"
#include "platform/segment.h"
#include "raster/pixel_loops.h"
#include "raster/quad.h"
#include "runtime/frame_clock.h"
#include "scenes/opening/camera.h"

namespace ironbars::scenes::opening {

inline constexpr size_t kNoiseTableBytes = 284;

// The counter shares its storage with the instrument synthesizer's fraction
// accumulators: this is its value at load. When the music is on, the
// synthesizer leaves 57,419 there, and start-up hands that value on to the
// opening scene, so the noise starts elsewhere in its table.
inline constexpr uint16_t kNoisePhaseAtLoad = 8224;

struct OpeningFrameState {
  uint16_t NoisePhase = kNoisePhaseAtLoad;  // +5 per frame that adds noise; wraps at 65,536
};

using Block = std::span<uint8_t, platform::kBlockBytes>;

// The magnification by 8/7 about the centre:
// WorkBuffer[r][c] = FrameBuffer[12 + r - r/8][20 + c - c/8].
void MagnifyPicture(std::span<const uint8_t, platform::kBlockBytes> frame, Block work,
                    raster::PixelLoops loops = raster::PixelLoops::kFast);
// The noise: adds eight 32-bit noise words at the centre of `work`.
void AddCentreNoise(Block work, uint16_t& noisePhase, std::span<const uint8_t, kNoiseTableBytes> noise);
// The smoothing and darkening filter: rows 1-198 of `frame` from their
// neighbours in `work`.
void FilterPicture(std::span<const uint8_t, platform::kBlockBytes> work, Block frame,
                   raster::PixelLoops loops = raster::PixelLoops::kFast);

// The whole frame: the magnification, the noise while FrameCountdown is 0
// or more, the filter, the background on the side columns, the lettered
// quad, the background on the top row, and the copy to the screen. `loops`
// picks the pixel loops of every step.
class OpeningFrame {
 public:
  OpeningFrame(platform::Pc& pc, const runtime::FrameClockState& clock, const CameraState& camera,
               const raster::QuadCornerList& quadCorners, raster::EdgeTables& edgeTables)
      : pc_(pc), clock_(clock), camera_(camera), quadCorners_(quadCorners), edgeTables_(edgeTables) {}

  void ComposeOpeningFrame(Block frameBuffer, Block workBuffer, raster::PixelLoops loops = raster::PixelLoops::kFast);

  OpeningFrameState state;

 private:
  platform::Pc& pc_;
  const runtime::FrameClockState& clock_;
  const CameraState& camera_;
  const raster::QuadCornerList& quadCorners_;
  raster::EdgeTables& edgeTables_;
};

}  // namespace ironbars::scenes::opening
