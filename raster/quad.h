#pragma once
// The hand-over records of the quad rasterizer: corner lists in clockwise
// screen order and the per-row edge tables the walker fills and the span
// fillers read.
//
// Screen coordinates are signed 1/16 pixel from the screen's centre (pixel
// column (x >> 4) + 160, row (y >> 4) + 100, y down); texture coordinates
// signed 1/16 texel, wrapping at 256 texels.

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/vga.h"

namespace ironbars::raster {

// The screen in signed pixels, as the rasterizer counts it, and its centre,
// from which screen coordinates count.
inline constexpr int32_t kScreenColumns = static_cast<int32_t>(platform::kScreenWidth);
inline constexpr int32_t kScreenRows = static_cast<int32_t>(platform::kScreenHeight);
inline constexpr int32_t kCentreColumn = kScreenColumns / 2;
inline constexpr int32_t kCentreRow = kScreenRows / 2;
inline constexpr int32_t kTableRows = kScreenRows + 1;  // row 200 takes the last entry of edges ending below the screen

// The screen row a y coordinate lies on (rows above the screen negative).
constexpr int32_t RowOf(int32_t y) { return (y >> 4) + kCentreRow; }

// A texture: 256x256 palette indices, texel (u, v) at byte v * 256 + u.
inline constexpr size_t kTextureSide = 256;
inline constexpr size_t kTextureBytes = kTextureSide * kTextureSide;

struct ScreenPoint {
  int16_t x;
  int16_t y;
};

struct FacePoint {
  int32_t x;
  int32_t y;
};

struct TexturePoint {
  int16_t u;
  int16_t v;
};

using ScreenCornerList = std::array<ScreenPoint, 4>;
using FaceCornerList = std::array<FacePoint, 4>;
using QuadCornerList = std::array<TexturePoint, 4>;
using FaceDepthList = std::array<int32_t, 4>;

// One side's tables, indexed by screen row 0-200. Nothing clears them: an
// entry keeps its value until an edge writes that row again. The x entries
// hold 16-bit values for every quad whose corners lie within +-32,767; they
// are 32 bits wide for the model's faces that reach far beyond the screen
// (a corner near the camera), which the 16-bit entries would wrap.
struct EdgeSide {
  std::array<int32_t, kTableRows> x{};
  std::array<int16_t, kTableRows> u{};
  std::array<int16_t, kTableRows> v{};
  std::array<int16_t, kTableRows> depth{};
};

struct EdgeTables {
  EdgeSide left;
  EdgeSide right;
};

}  // namespace ironbars::raster
