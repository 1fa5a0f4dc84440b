#include "host/video_scaler.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace ironbars::host {

AxisFilter::AxisFilter(int sourceSize, int pictureSize, int outputSize, Siting siting) {
  // Positions in units of 1 / (2 * sourceSize) of a full-resolution
  // sample, so that every boundary, the half-sample shift of left-sited
  // chroma included, is a whole number: source pixel i covers
  // [2 i P, 2 (i + 1) P) and output sample j of ratio r = P / N covers
  // [2 S j r, 2 S (j + 1) r), shifted back by S (r - 1) when left-sited.
  const int64_t s = sourceSize, p = pictureSize, ratio = pictureSize / outputSize;
  const int64_t shift = siting == Siting::kLeft ? s * (ratio - 1) : 0;
  const int64_t pixel = 2 * p, extent = 2 * s * p;
  begin_.reserve(static_cast<size_t>(outputSize) + 1);
  begin_.push_back(0);
  std::vector<std::pair<int, int64_t>> covered;
  for (int64_t j = 0; j < outputSize; ++j) {
    const int64_t start = std::max<int64_t>(2 * s * j * ratio - shift, 0);
    const int64_t end = std::min<int64_t>(2 * s * (j + 1) * ratio - shift, extent);
    covered.clear();
    int64_t total = 0;
    for (int64_t i = start / pixel; i * pixel < end; ++i) {
      const int64_t overlap = std::min(end, (i + 1) * pixel) - std::max(start, i * pixel);
      if (overlap <= 0) continue;
      covered.emplace_back(static_cast<int>(i), overlap);
      total += overlap;
    }
    if (covered.empty()) covered.emplace_back(static_cast<int>(std::min<int64_t>(start / pixel, s - 1)), total = 1);
    // Weights of kWhole in proportion, the rounding's remainder given to the
    // largest, so that they always sum to exactly one.
    const size_t first = taps_.size();
    uint32_t sum = 0;
    for (const auto& [index, overlap] : covered) {
      const auto weight = static_cast<uint32_t>(overlap * kWhole / total);
      taps_.push_back({index, weight});
      sum += weight;
    }
    const auto largest = std::max_element(taps_.begin() + static_cast<std::ptrdiff_t>(first), taps_.end(),
                                          [](const Tap& a, const Tap& b) { return a.weight < b.weight; });
    largest->weight += kWhole - sum;
    taps_.erase(std::remove_if(taps_.begin() + static_cast<std::ptrdiff_t>(first), taps_.end(),
                               [](const Tap& t) { return t.weight == 0; }),
                taps_.end());
    begin_.push_back(taps_.size());
  }
}

PlaneScaler::PlaneScaler(int sourceWidth, int sourceHeight, AxisFilter horizontal, AxisFilter vertical)
    : sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      horizontal_(std::move(horizontal)),
      vertical_(std::move(vertical)),
      rows_(static_cast<size_t>(sourceHeight) * static_cast<size_t>(horizontal_.outputSize())) {}

void PlaneScaler::Scale(const uint8_t* source, PlaneView out) {
  const auto width = static_cast<size_t>(horizontal_.outputSize());
  // Horizontally, each source row once: 8.8 fixed point.
  for (int sy = 0; sy < sourceHeight_; ++sy) {
    const uint8_t* in = source + static_cast<size_t>(sy) * static_cast<size_t>(sourceWidth_);
    uint16_t* row = rows_.data() + static_cast<size_t>(sy) * width;
    for (size_t x = 0; x < width; ++x) {
      const auto taps = horizontal_.TapsOf(static_cast<int>(x));
      if (taps.size() == 1) {
        row[x] = static_cast<uint16_t>(in[taps[0].source] << 8);  // a whole pixel
        continue;
      }
      uint32_t sum = 0;
      for (const AxisFilter::Tap& tap : taps) sum += tap.weight * in[tap.source];
      row[x] = static_cast<uint16_t>((sum + (1u << 5)) >> 6);
    }
  }
  // Vertically: a row that one source row covers wholly is that row (a copy
  // of the output row above when it was the same); a straddling row blends.
  int copiedFrom = -1;
  const uint8_t* above = nullptr;
  for (int y = 0; y < vertical_.outputSize(); ++y) {
    uint8_t* row = out.data + static_cast<std::ptrdiff_t>(y) * out.stride;
    const auto taps = vertical_.TapsOf(y);
    if (taps.size() == 1) {
      const int sy = taps.front().source;
      if (sy == copiedFrom) {
        std::memcpy(row, above, width);
      } else {
        const uint16_t* in = rows_.data() + static_cast<size_t>(sy) * width;
        for (size_t x = 0; x < width; ++x) row[x] = static_cast<uint8_t>((in[x] + (1u << 7)) >> 8);
        copiedFrom = sy;
      }
    } else {
      for (size_t x = 0; x < width; ++x) {
        uint32_t sum = 0;
        for (const AxisFilter::Tap& tap : taps) sum += tap.weight * rows_[static_cast<size_t>(tap.source) * width + x];
        row[x] = static_cast<uint8_t>((sum + (1u << 21)) >> 22);
      }
      copiedFrom = -1;
    }
    above = row;
  }
}

std::vector<int> NearestAxis(int sourceSize, int outputSize) {
  std::vector<int> map(static_cast<size_t>(outputSize));
  for (int i = 0; i < outputSize; ++i) {
    const int64_t centre = (2 * static_cast<int64_t>(i) + 1) * sourceSize / (2 * static_cast<int64_t>(outputSize));
    map[static_cast<size_t>(i)] = static_cast<int>(std::min<int64_t>(centre, sourceSize - 1));
  }
  return map;
}

void ScaleNearest(const uint8_t* source, int sourceWidth, const std::vector<int>& columns, const std::vector<int>& rows,
                  PlaneView out) {
  const size_t width = columns.size();
  const uint8_t* above = nullptr;
  int copiedFrom = -1;
  for (size_t y = 0; y < rows.size(); ++y) {
    uint8_t* row = out.data + static_cast<std::ptrdiff_t>(y) * out.stride;
    if (rows[y] == copiedFrom) {
      std::memcpy(row, above, width);
    } else {
      const uint8_t* in = source + static_cast<size_t>(rows[y]) * static_cast<size_t>(sourceWidth);
      for (size_t x = 0; x < width; ++x) row[x] = in[columns[x]];
      copiedFrom = rows[y];
    }
    above = row;
  }
}

void LookUp(std::span<const uint8_t> pixels, const std::array<uint8_t, 256>& table, uint8_t* out) {
  for (size_t i = 0; i < pixels.size(); ++i) out[i] = table[pixels[i]];
}

}  // namespace ironbars::host
