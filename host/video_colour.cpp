#include "host/video_colour.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>

#include "host/png.h"

namespace ironbars::host {

namespace {

// BT.709's luma weights of R', G' and B'.
constexpr double kKr = 0.2126;
constexpr double kKb = 0.0722;
constexpr double kKg = 1.0 - kKr - kKb;

// Limited range: luma 16 + 219 y, chroma 128 + 224 c (y in 0..1, c in
// -0.5..0.5).
constexpr double kLumaOffset = 16.0;
constexpr double kLumaSpan = 219.0;
constexpr double kChromaMid = 128.0;
constexpr double kChromaSpan = 224.0;

// How far from the rounded code the search looks, per component: two
// levels finds the closest code for every colour of the 6-bit DAC.
constexpr int kSearchRadius = 2;

uint8_t ClampToByte(long value) { return static_cast<uint8_t>(std::clamp(value, 0L, 255L)); }

YCbCr8 RoundedBt709Limited(Rgb8 colour) {
  const double r = colour.r / 255.0, g = colour.g / 255.0, b = colour.b / 255.0;
  const double y = kKr * r + kKg * g + kKb * b;
  const double pb = (b - y) / (2.0 * (1.0 - kKb));
  const double pr = (r - y) / (2.0 * (1.0 - kKr));
  return {ClampToByte(std::lround(kLumaOffset + kLumaSpan * y)),
          ClampToByte(std::lround(kChromaMid + kChromaSpan * pb)),
          ClampToByte(std::lround(kChromaMid + kChromaSpan * pr))};
}

}  // namespace

Rgb8 DecodeBt709Limited(YCbCr8 code) {
  const double y = (code.y - kLumaOffset) / kLumaSpan;
  const double pb = (code.cb - kChromaMid) / kChromaSpan;
  const double pr = (code.cr - kChromaMid) / kChromaSpan;
  const double r = y + 2.0 * (1.0 - kKr) * pr;
  const double b = y + 2.0 * (1.0 - kKb) * pb;
  const double g = (y - kKr * r - kKb * b) / kKg;
  return {ClampToByte(std::lround(r * 255.0)), ClampToByte(std::lround(g * 255.0)),
          ClampToByte(std::lround(b * 255.0))};
}

YCbCr8 ClosestBt709Limited(Rgb8 colour) {
  const YCbCr8 rounded = RoundedBt709Limited(colour);
  YCbCr8 best = rounded;
  int bestLargest = 256, bestSquares = 0, bestDistance = 0;
  for (int dy = -kSearchRadius; dy <= kSearchRadius; ++dy) {
    for (int dcb = -kSearchRadius; dcb <= kSearchRadius; ++dcb) {
      for (int dcr = -kSearchRadius; dcr <= kSearchRadius; ++dcr) {
        const YCbCr8 code{ClampToByte(rounded.y + dy), ClampToByte(rounded.cb + dcb), ClampToByte(rounded.cr + dcr)};
        const Rgb8 back = DecodeBt709Limited(code);
        const int er = back.r - colour.r, eg = back.g - colour.g, eb = back.b - colour.b;
        const int largest = std::max({std::abs(er), std::abs(eg), std::abs(eb)});
        const int squares = er * er + eg * eg + eb * eb;
        // Ties (below black or above white every code clips to the same
        // colour) go to the code nearest the rounded one, within the range.
        const int distance = std::abs(dy) + std::abs(dcb) + std::abs(dcr);
        if (std::tie(largest, squares, distance) < std::tie(bestLargest, bestSquares, bestDistance)) {
          best = code;
          bestLargest = largest;
          bestSquares = squares;
          bestDistance = distance;
        }
      }
    }
  }
  return best;
}

PaletteColours ConvertPalette(const platform::Dac& dac, bool withCodes) {
  PaletteColours colours;
  for (size_t i = 0; i < colours.rgb.size(); ++i) {
    colours.rgb[i] = {ExpandDacComponent(dac[3 * i]), ExpandDacComponent(dac[3 * i + 1]),
                      ExpandDacComponent(dac[3 * i + 2])};
    if (withCodes) colours.ycbcr[i] = ClosestBt709Limited(colours.rgb[i]);
  }
  return colours;
}

}  // namespace ironbars::host
