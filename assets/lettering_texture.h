#pragma once
// The opening scene's texture: 256x256 palette indices, texel (u, v) at
// v * 256 + u. Rows 0-104 hold three lines of lettering in the greys 200-206
// on the transparent 0 (top line rows 1-31, middle 33-66, bottom 68-103) and,
// at columns 159-222 of rows 40-103, the 64x64 tile the model scene's
// texture is magnified from. The rows below are 0.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace ironbars::assets {

namespace detail {
#include "assets/lettering_texture.inc"

constexpr std::array<uint8_t, 65536> MakeLetteringTexture() {
  std::array<uint8_t, 65536> texture{};
  for (size_t i = 0; i < kLetteringRows.size(); ++i) texture[i] = kLetteringRows[i];
  return texture;
}
}  // namespace detail

inline constexpr size_t kModelTileColumn = 159;
inline constexpr size_t kModelTileRow = 40;
inline constexpr size_t kModelTileSize = 64;

inline constexpr std::array<uint8_t, 65536> LetteringTexture = detail::MakeLetteringTexture();

}  // namespace ironbars::assets
