#pragma once
// An animated GIF of the palette pictures themselves: GIF is indexed (256
// colours a frame), so each frame holds the screen's indices, scaled
// nearest-neighbour, with the DAC's colours as its own colour table, and
// decodes to exactly the colours the PNG frames hold. A frame covers only
// the rectangle whose colours changed since the frame before (the rest
// stays on screen); its delay is in centiseconds, as GIF counts time.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "host/video_colour.h"

namespace ironbars::host {

class GifEncoder {
 public:
  GifEncoder(int width, int height);

  // "GIF89a", the screen's size, no global colour table, and the loop
  // forever that players expect of an animation.
  std::vector<uint8_t> Header() const;
  // One frame of width x height indices in `palette`'s colours, shown for
  // `delayCs` centiseconds (more than GIF's 655.35 s go in further frames).
  std::vector<uint8_t> Frame(std::span<const uint8_t> indices, const std::array<Rgb8, 256>& palette, uint32_t delayCs);
  static constexpr uint8_t kTrailer = 0x3B;

 private:
  int width_;
  int height_;
  std::vector<Rgb8> shown_;  // the colours on screen after the last frame
  bool first_ = true;
};

// GIF's LZW: `indices` as codes of 9 to 12 bits with 8-bit roots, starting
// with a clear code and ending with the end code, packed least significant
// bit first.
std::vector<uint8_t> GifLzw(std::span<const uint8_t> indices);

}  // namespace ironbars::host
