#pragma once
// The model scene's set-up: its palette of four ramps and its 256x256
// texture, magnified from the 64x64 tile inside the lettering texture.

#include <cstdint>
#include <span>

#include "raster/quad.h"
#include "runtime/palette.h"

namespace ironbars::scenes::model {

using raster::kTextureBytes;

// Entry 0 black and entries 1-127 as four ramps (violet to pale pink,
// greens, browns, olive to lavender grey). Entries 128-255 are not written.
void BuildModelPalette(runtime::PaletteToolkit& toolkit, std::span<uint8_t, runtime::kPaletteBytes> palette);

// ModelTexture(u, v) = tile(v / 4, u / 4): each tile texel becomes a 4x4
// block, each 32x32 quarter of the tile a 128x128 quarter of the texture.
void BuildModelTexture(std::span<const uint8_t, kTextureBytes> lettering, std::span<uint8_t, kTextureBytes> texture);

}  // namespace ironbars::scenes::model
