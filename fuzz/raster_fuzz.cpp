// Draws arbitrary quads through the edge walker and all three span fillers:
// any corners (huge, degenerate, crossing, counter-clockwise), depths and
// texture coordinates, each once with the fast span loops and once with
// the reference loops into a second set of buffers; the two must end
// identical, byte for byte. The depth fillers' quads are drawn a third time
// in bands of rows (their count from the input's first byte), each band
// walking only the rows it reads into its own tables and filling only its
// rows, which must end the same too. The frame, depth and texture blocks are exactly
// their sizes on the heap, so a write or read outside them is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "raster/depth_span_filler.h"
#include "raster/edge_walker.h"
#include "raster/span_filler.h"

namespace {

using namespace ironbars::raster;

template <typename T>
T Take(const uint8_t*& data, size_t& size) {
  T value{};
  const size_t n = size < sizeof value ? size : sizeof value;
  std::memcpy(&value, data, n);
  data += n;
  size -= n;
  return value;
}

// One set of buffers the quads are drawn into.
struct Target {
  Target() : frame(ironbars::platform::kBlockBytes, 1), depth(kDepthBufferBytes, 0xFF) {}
  std::span<uint8_t, ironbars::platform::kBlockBytes> Frame() {
    return std::span<uint8_t, ironbars::platform::kBlockBytes>(frame);
  }
  std::span<uint8_t, kDepthBufferBytes> Depth() { return std::span<uint8_t, kDepthBufferBytes>(depth); }
  std::vector<uint8_t> frame;
  std::vector<uint8_t> depth;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Target fast;
  Target reference;
  // Texel 0 is transparent in the opening's filler: a texture of both.
  std::vector<uint8_t> texture(ironbars::platform::kBlockBytes);
  for (size_t i = 0; i < texture.size(); ++i) texture[i] = static_cast<uint8_t>(i % 7 == 0 ? 0 : i * 37 >> 4);
  const std::span<const uint8_t, ironbars::platform::kBlockBytes> textureBlock(texture);
  EdgeTables tables;
  Target banded;
  const size_t bands = 1 + Take<uint8_t>(data, size) % 20;
  std::vector<EdgeTables> bandTables(bands);
  while (size > 0) {
    const auto kind = static_cast<uint8_t>(Take<uint8_t>(data, size) % 3);
    FaceCornerList corners{};
    QuadCornerList uv{};
    FaceDepthList depths{};
    for (size_t i = 0; i < 4; ++i) {
      corners[i] = {Take<int32_t>(data, size), Take<int32_t>(data, size)};
      uv[i] = {Take<int16_t>(data, size), Take<int16_t>(data, size)};
      depths[i] = Take<int32_t>(data, size);
    }
    for (const PixelLoops loops : {PixelLoops::kFast, PixelLoops::kReference}) {
      Target& target = loops == PixelLoops::kFast ? fast : reference;
      if (kind == 0) {
        // The opening's quad: 16-bit corners.
        ScreenCornerList screen{};
        for (size_t i = 0; i < 4; ++i) {
          screen[i] = {static_cast<int16_t>(corners[i].x), static_cast<int16_t>(corners[i].y)};
        }
        WalkOpeningQuad(screen, uv, tables);
        FillTexturedSpans(textureBlock, target.Frame().first<kPictureBytes>(), screen, tables, loops);
      } else if (kind == 1) {
        WalkTexturedQuad(corners, uv, depths, tables);
        FillTexturedDepthSpans(textureBlock, target.Frame(), target.Depth(), corners, tables, loops);
      } else {
        WalkFlatQuad(corners, depths, tables);
        FillFlatDepthSpans(target.Frame(), target.Depth(), corners, tables, 7, loops);
      }
    }
    if (kind == 0) {
      // The opening's quad into the banded buffers whole, and into every
      // band's tables, which the later quads' rows go on from.
      ScreenCornerList screen{};
      for (size_t i = 0; i < 4; ++i) {
        screen[i] = {static_cast<int16_t>(corners[i].x), static_cast<int16_t>(corners[i].y)};
      }
      for (EdgeTables& own : bandTables) WalkOpeningQuad(screen, uv, own);
      FillTexturedSpans(textureBlock, banded.Frame().first<kPictureBytes>(), screen, tables, PixelLoops::kFast);
    }
    for (size_t b = 0; kind != 0 && b < bands; ++b) {
      const RowBand band = BandOfRows(b, bands);
      if (!FaceReachesBand(corners, band)) continue;
      if (kind == 1) {
        WalkTexturedQuad(corners, uv, depths, bandTables[b], RowsRead(band));
        FillTexturedDepthSpans(textureBlock, banded.Frame(), banded.Depth(), corners, bandTables[b], PixelLoops::kFast,
                               band);
      } else {
        WalkFlatQuad(corners, depths, bandTables[b], RowsRead(band));
        FillFlatDepthSpans(banded.Frame(), banded.Depth(), corners, bandTables[b], 7, PixelLoops::kFast, band);
      }
    }
  }
  if (fast.frame != reference.frame || fast.depth != reference.depth) std::abort();
  if (banded.frame != reference.frame || banded.depth != reference.depth) std::abort();
  return 0;
}
