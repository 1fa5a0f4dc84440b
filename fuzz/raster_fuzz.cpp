// Draws arbitrary quads through the edge walker and all three span fillers:
// any corners (huge, degenerate, crossing, counter-clockwise), depths and
// texture coordinates. The frame, depth and texture blocks are exactly their
// sizes on the heap, so a write or read outside them is a finding.
#include <cstddef>
#include <cstdint>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> frame(ironbars::platform::kBlockBytes, 1);
  std::vector<uint8_t> depth(kDepthBufferBytes, 0xFF);
  std::vector<uint8_t> texture(ironbars::platform::kBlockBytes, 5);
  const std::span<uint8_t, ironbars::platform::kBlockBytes> frameBlock(frame);
  const std::span<uint8_t, kDepthBufferBytes> depthBlock(depth);
  const std::span<const uint8_t, ironbars::platform::kBlockBytes> textureBlock(texture);
  EdgeTables tables;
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
    if (kind == 0) {
      // The opening's quad: 16-bit corners.
      ScreenCornerList screen{};
      for (size_t i = 0; i < 4; ++i) {
        screen[i] = {static_cast<int16_t>(corners[i].x), static_cast<int16_t>(corners[i].y)};
      }
      WalkOpeningQuad(screen, uv, tables);
      FillTexturedSpans(textureBlock, frameBlock.first<kPictureBytes>(), screen, tables);
    } else if (kind == 1) {
      WalkTexturedQuad(corners, uv, depths, tables);
      FillTexturedDepthSpans(textureBlock, frameBlock, depthBlock, corners, tables);
    } else {
      WalkFlatQuad(corners, depths, tables);
      FillFlatDepthSpans(frameBlock, depthBlock, corners, tables, 7);
    }
  }
  return 0;
}
