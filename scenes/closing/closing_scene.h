#pragma once
// The closing scene: the last picture washes out to white, the logo is put
// on the screen and brought out in greys, it stands, melts under a cellular
// rule for 71 generations, and everything fades to black. It works on the
// screen and the DAC directly, paced by the retrace, and reads no key.

#include <array>
#include <cstdint>
#include <span>

#include "platform/pc.h"
#include "platform/segment.h"
#include "raster/pixel_loops.h"

namespace ironbars::scenes::closing {

inline constexpr size_t kLogoRow = 80;  // rows 80-117
inline constexpr size_t kLogoRows = 38;
inline constexpr size_t kMeltFirst = 50 * platform::kScreenWidth;  // rows 50-199 melt
inline constexpr size_t kMeltEnd = platform::kScreenBytes;
inline constexpr int kMeltPasses = 71;
inline constexpr int kHoldFrames = 280;

// A cell's next value by how many cells of its 3x3 block (itself included)
// are alive (6 or more): alive again exactly at 3, 7, 8 or 9.
inline constexpr std::array<uint8_t, 10> MeltTable{0, 1, 2, 6, 3, 5, 4, 7, 8, 9};

struct ClosingState {
  std::array<uint8_t, platform::kPaletteBytes> ClosingPalette{};
};

// One generation: rows 50-199 of `screen` (the whole 64 KiB window, the
// bytes past the picture reading as 0) into the same offsets of `next`.
void MeltPass(std::span<const uint8_t, platform::kBlockBytes> screen, std::span<uint8_t, platform::kBlockBytes> next,
              raster::PixelLoops loops = raster::PixelLoops::kFast);

class ClosingScene {
 public:
  explicit ClosingScene(platform::Pc& pc) : pc_(pc) {}

  void RunClosingScene(std::span<uint8_t, platform::kBlockBytes> workBuffer);

  ClosingState state;

 private:
  platform::Pc& pc_;
};

}  // namespace ironbars::scenes::closing
