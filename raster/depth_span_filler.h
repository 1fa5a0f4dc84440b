#pragma once
// The depth-buffered span fillers of the model scene: each row of a walked
// face is drawn only where the face is at least as near as what the depth
// buffer holds, and the new depth is kept. The textured filler samples a
// 256x256 texture affinely (texel 0 is drawn like any other); the flat one
// writes one colour and includes the pixel at the span's right end.

#include <cstdint>
#include <span>

#include "platform/segment.h"
#include "raster/edge_walker.h"
#include "raster/pixel_loops.h"
#include "raster/quad.h"

namespace ironbars::raster {

// Two 64 KiB halves: rows 0-99 in the first, rows 100-199 in the second, the
// entry of (row, column) at byte (2 (320 row + column)) mod 65,536 of its
// half, little-endian. Smaller is nearer; 0xFFFF is empty.
inline constexpr size_t kDepthBufferBytes = 2 * platform::kBlockBytes;

// The rows [first, end) of the picture that one filler call draws, so that
// bands of rows can be drawn side by side, each walking every face in the
// same order: a row's pixels and depth entries depend only on the spans that
// fall on that row. The band owns its rows' pixels and their depth entries;
// a flat span's extra pixel at column 320 is the next row's column 0 and is
// drawn by the band that owns that row (the last band owns what lies past
// the picture).
struct RowBand {
  int32_t first = 0;
  int32_t end = kScreenRows;
};
// Whether the walk of a face with these corners can write an edge-table
// row that the band's fillers read: the band's rows, the row above it (for
// the flat spans' extra pixel) and, for the last band, the table's row 200.
// An edge writes only rows between its ends' rows, so a band may pass over
// the faces that reach none of these.
bool FaceReachesBand(const FaceCornerList& corners, RowBand band);
// The table rows whose last value a band's walks give exactly: its own rows,
// and for the last band row 200.
int32_t LastTableRow(RowBand band);
// The table rows a band's fillers read, for the walks of its faces: the
// row above it, its own rows and, for the last band, row 200.
TableRows RowsRead(RowBand band);

// Band `index` of `count` bands of near-equal height, top to bottom.
RowBand BandOfRows(size_t index, size_t count);

// `target` is the frame buffer's whole 64 KiB block: a flat span that
// reaches the right edge on row 199 writes its extra pixel past the picture.
void FillTexturedDepthSpans(std::span<const uint8_t, kTextureBytes> texture,
                            std::span<uint8_t, platform::kBlockBytes> target,
                            std::span<uint8_t, kDepthBufferBytes> depthBuffer, const FaceCornerList& corners,
                            const EdgeTables& tables, PixelLoops loops = PixelLoops::kFast, RowBand band = {});
void FillFlatDepthSpans(std::span<uint8_t, platform::kBlockBytes> target,
                        std::span<uint8_t, kDepthBufferBytes> depthBuffer, const FaceCornerList& corners,
                        const EdgeTables& tables, uint8_t colour, PixelLoops loops = PixelLoops::kFast,
                        RowBand band = {});

// The entry's byte offset in the depth buffer.
constexpr size_t DepthOffset(int32_t row, int32_t column) {
  const size_t half = row >= 100 ? platform::kBlockBytes : 0;
  return half + (2 * static_cast<size_t>(kScreenColumns * row + column)) % platform::kBlockBytes;
}

}  // namespace ironbars::raster
