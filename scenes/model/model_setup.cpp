/*
 * Prepares the model scene's fixed colours and texture: palette ramps laid end to end, each
 * starting at the offset the previous one returned, and a tile enlarged fourfold by repeating
 * texels without blending.
 */
#include "scenes/model/model_setup.h"

#include "assets/lettering_texture.h"

namespace ironbars::scenes::model {

using runtime::kBlue;
using runtime::kGreen;
using runtime::kRed;

void BuildModelPalette(runtime::PaletteToolkit& toolkit, std::span<uint8_t, runtime::kPaletteBytes> palette) {
  palette[0] = palette[1] = palette[2] = 0;
  // Each ramp starts from its own colour; the destination runs on.
  toolkit.RampColour = {11, 11, 32};
  // Offsets count bytes, three per entry: starting at 3 skips the black entry, and 31 entries end
  // at 96, where entry 32 begins.
  size_t at = toolkit.BuildPaletteRamp(palette, 3, 31, 2, 24, kRed, kBlue, kGreen);  // 1-31
  toolkit.RampColour = {10, 15, 3};
  at = toolkit.BuildPaletteRamp(palette, at, 32, 2, 24, kGreen, kBlue, kRed);  // 32-63
  toolkit.RampColour = {15, 19, 10};
  at = toolkit.BuildPaletteRamp(palette, at, 32, 2, 32, kRed, kBlue, kGreen);  // 64-95
  toolkit.RampColour = {24, 24, 0};
  toolkit.BuildPaletteRamp(palette, at, 32, 2, 34, kBlue, kRed, kGreen);  // 96-127
}

void BuildModelTexture(std::span<const uint8_t, kTextureBytes> lettering, std::span<uint8_t, kTextureBytes> texture) {
  constexpr size_t kRow = raster::kTextureSide;
  for (size_t r = 0; r < assets::kModelTileSize; ++r) {
    const size_t source = (assets::kModelTileRow + r) * kRow + assets::kModelTileColumn;
    for (size_t k = 0; k < 4; ++k) {
      // Tile row r covers texture rows 4r to 4r + 3; the texel at row 1, column 2 fills rows 4-7,
      // columns 8-11.
      const size_t target = (4 * r + k) * kRow;
      for (size_t c = 0; c < assets::kModelTileSize; ++c) {
        const uint8_t texel = lettering[source + c];
        for (size_t i = 0; i < 4; ++i) texture[target + 4 * c + i] = texel;
      }
    }
  }
}

}  // namespace ironbars::scenes::model
