#include "raster/depth_bands.h"

#include <algorithm>

namespace ironbars::raster {

namespace {

constexpr int32_t kHalfRows = kScreenRows / 2;
constexpr size_t kRowBytes = 2 * static_cast<size_t>(kScreenColumns);
constexpr size_t kHalfBytes = platform::kBlockBytes;
// The first half's rows' entries end here; the second half's wrap round to
// end at the same offset, less one half's worth of rows.
constexpr size_t kHalfEntriesEnd = kRowBytes * kHalfRows;
constexpr size_t kSecondHalfEntriesEnd = (kRowBytes * kScreenRows) % kHalfBytes;

void Add(DepthBytes& bytes, size_t first, size_t end) {
  if (first < end) bytes.ranges[bytes.count++] = {first, end};
}

}  // namespace

DepthBytes DepthBytesOf(RowBand band) {
  DepthBytes bytes;
  // Rows 0-99: their entries from the first half's start, one run.
  if (const int32_t a = std::max(band.first, 0), b = std::min(band.end, kHalfRows); a < b) {
    Add(bytes, kRowBytes * static_cast<size_t>(a), kRowBytes * static_cast<size_t>(b));
  }
  // Rows 100-199: a run modulo the half, which may wrap round.
  if (const int32_t a = std::max(band.first, kHalfRows), b = std::min(band.end, kScreenRows); a < b) {
    const size_t start = (kRowBytes * static_cast<size_t>(a)) % kHalfBytes;
    const size_t length = kRowBytes * static_cast<size_t>(b - a);
    const size_t first = std::min(start + length, kHalfBytes);
    Add(bytes, kHalfBytes + start, kHalfBytes + first);
    Add(bytes, kHalfBytes, kHalfBytes + (start + length - first));
  }
  if (band.first <= kHalfRows && kHalfRows < band.end) Add(bytes, kHalfEntriesEnd, kHalfBytes);
  if (band.end >= kScreenRows) Add(bytes, kHalfBytes + kSecondHalfEntriesEnd, kHalfBytes + kHalfEntriesEnd);
  return bytes;
}

ByteRange PixelBytesOf(RowBand band) {
  const auto rowStart = [](int32_t row) { return static_cast<size_t>(row) * platform::kScreenWidth; };
  return {rowStart(std::max(band.first, 0)), band.end < kScreenRows ? rowStart(band.end) : platform::kBlockBytes};
}

void ResetDepthOfBand(std::span<uint8_t, kDepthBufferBytes> depthBuffer, RowBand band) {
  const DepthBytes bytes = DepthBytesOf(band);
  for (size_t i = 0; i < bytes.count; ++i) {
    const ByteRange range = bytes.ranges[i];
    std::fill(depthBuffer.begin() + static_cast<std::ptrdiff_t>(range.first),
              depthBuffer.begin() + static_cast<std::ptrdiff_t>(range.end), uint8_t{0xFF});
  }
}

}  // namespace ironbars::raster
