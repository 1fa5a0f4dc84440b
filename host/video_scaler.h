#pragma once
// The video's sharp scaling, done on one plane at a time (Y', Cb, Cr, or
// R', G', B') at the 320x200 picture's resolution: each output sample is the
// average of the source pixels its footprint covers, weighted by how much of
// each it covers. Where the size is a whole multiple every pixel is simply
// repeated; otherwise each source pixel is repeated as often as it wholly
// covers output samples and only the sample that straddles two of them
// blends the pair, linearly. A flat area therefore keeps its exact code.
//
// Weights are 2.14 fixed point (16384 is the whole sample); the horizontal
// pass keeps 8 fraction bits for the vertical one, which rounds to 8 bits.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ironbars::host {

// Where a plane's samples sit against the picture's full-resolution grid:
// centred on their footprint, or (4:2:0 chroma, horizontally) on the first
// full-resolution sample of each pair, H.264's and VP9's default "left".
enum class Siting { kCentred, kLeft };

// One axis: `sourceSize` pixels onto `outputSize` samples of a plane whose
// picture is `pictureSize` full-resolution samples long (outputSize is that,
// or half of it for subsampled chroma).
class AxisFilter {
 public:
  static constexpr uint32_t kWhole = 1u << 14;

  struct Tap {
    int source = 0;
    uint32_t weight = 0;  // of kWhole
  };

  AxisFilter(int sourceSize, int pictureSize, int outputSize, Siting siting);

  int outputSize() const { return static_cast<int>(begin_.size()) - 1; }
  std::span<const Tap> TapsOf(int output) const {
    return {taps_.data() + begin_[static_cast<size_t>(output)], taps_.data() + begin_[static_cast<size_t>(output) + 1]};
  }

 private:
  std::vector<Tap> taps_;
  std::vector<size_t> begin_;  // output sample i's taps: [begin_[i], begin_[i + 1])
};

struct PlaneView {
  uint8_t* data = nullptr;
  std::ptrdiff_t stride = 0;  // bytes from one row to the next
};

// Scales a `sourceWidth` x `sourceHeight` plane (rows packed) into a plane of
// the filters' output size.
class PlaneScaler {
 public:
  PlaneScaler(int sourceWidth, int sourceHeight, AxisFilter horizontal, AxisFilter vertical);
  void Scale(const uint8_t* source, PlaneView out);

 private:
  int sourceWidth_;
  int sourceHeight_;
  AxisFilter horizontal_;
  AxisFilter vertical_;
  std::vector<uint16_t> rows_;  // each source row scaled horizontally, 8.8 fixed point
};

// Nearest-neighbour for palette indices, which cannot be blended: output
// sample i takes the source pixel under its centre.
std::vector<int> NearestAxis(int sourceSize, int outputSize);

// Scales an indexed `sourceWidth` x `sourceHeight` picture by the two maps.
void ScaleNearest(const uint8_t* source, int sourceWidth, const std::vector<int>& columns, const std::vector<int>& rows,
                  PlaneView out);

// Looks up each of `pixels` in `table`: a picture's indices as one channel.
void LookUp(std::span<const uint8_t> pixels, const std::array<uint8_t, 256>& table, uint8_t* out);

}  // namespace ironbars::host
