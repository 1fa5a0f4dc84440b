#pragma once
// The textured span filler: each row of a walked quad is filled from its
// left edge entry to its right entry with texels sampled affinely from a
// 256x256 texture. Texel 0 is transparent.

#include <cstdint>
#include <span>

#include "platform/vga.h"
#include "raster/pixel_loops.h"
#include "raster/quad.h"

namespace ironbars::raster {

inline constexpr size_t kPictureBytes = platform::kScreenBytes;

// Draws rows from the highest corner's row down to, but not including, the
// lowest corner's row, never row 199, into `target` (320x200).
void FillTexturedSpans(std::span<const uint8_t, kTextureBytes> texture, std::span<uint8_t, kPictureBytes> target,
                       const ScreenCornerList& screen, const EdgeTables& tables, PixelLoops loops = PixelLoops::kFast);

}  // namespace ironbars::raster
