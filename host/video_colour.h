#pragma once
// The video's colours: each of a picture's 256 DAC colours (6 bits a
// component, expanded to 8 as the PNG frames do) becomes the Y'CbCr code that
// decodes back closest to it. The streams are tagged BT.709 throughout
// (matrix, primaries, transfer) with limited ("TV") range, 16-235 for luma
// and 16-240 for chroma, the range every player and editor takes for H.264
// and VP9. Rounding to a limited-range code can miss a colour by a level; the
// code that decodes closest is searched among the neighbours of the rounded
// one, so no colour comes back more than one level off (most exactly).

#include <array>
#include <cstdint>

#include "platform/vga.h"

namespace ironbars::host {

struct Rgb8 {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

struct YCbCr8 {
  uint8_t y = 0;
  uint8_t cb = 0;
  uint8_t cr = 0;
  friend bool operator==(const YCbCr8&, const YCbCr8&) = default;
};

// A BT.709 limited-range code as a decoder that follows the standard turns
// it back into 8-bit R'G'B' (exact arithmetic, rounded, clipped).
Rgb8 DecodeBt709Limited(YCbCr8 code);

// The code whose decoding is closest to `colour`: the smallest largest
// component error, then the smallest sum of squared errors, then the code
// nearest the plainly rounded one.
YCbCr8 ClosestBt709Limited(Rgb8 colour);

// A palette's colours as 8-bit R'G'B' and as the codes chosen for them.
struct PaletteColours {
  std::array<Rgb8, 256> rgb{};
  std::array<YCbCr8, 256> ycbcr{};
};

// The 256 colours of `dac`; `withCodes` also searches their codes (the RGB
// and indexed streams need none).
PaletteColours ConvertPalette(const platform::Dac& dac, bool withCodes);

}  // namespace ironbars::host
