/*
 * Computes window and scaling sizes in whole pixels, keeping no state between calls. AspectUnits
 * supplies the shape from which FitPicture places the picture and the window functions take their
 * scale. SharpPrescale supplies the factors that SharpIntermediate multiplies out.
 */
#include "host/viewport.h"

#include <algorithm>

namespace ironbars::host {

namespace {
constexpr int CeilDiv(int a, int b) { return (a + b - 1) / b; }
}  // namespace

Size AspectUnits(Aspect aspect) { return aspect == Aspect::kSquare ? Size{320, 200} : Size{320, 240}; }

Rect FitPicture(Size window, Aspect aspect) {
  const Size units = AspectUnits(aspect);
  if (window.w <= 0 || window.h <= 0) return {};
  // Width-limited or height-limited, whichever is tighter; 64-bit products.
  int w = window.w;
  int h = static_cast<int>(static_cast<long long>(window.w) * units.h / units.w);
  // Full width needs too much height, so height leads: a 1920x1080 window at 4:3 first gets h =
  // 1440, then w = 1440, and the result is {240, 0, 1440, 1080}.
  if (h > window.h) {
    h = window.h;
    w = static_cast<int>(static_cast<long long>(window.h) * units.w / units.h);
  }
  return {(window.w - w) / 2, (window.h - h) / 2, w, h};
}

Size SharpPrescale(Size destination, Size source) {
  if (source.w <= 0 || source.h <= 0) return {1, 1};
  // Each direction rounds up separately: 1440x1080 from 320x200 gives factors 5 and 6.
  return {std::max(1, CeilDiv(destination.w, source.w)), std::max(1, CeilDiv(destination.h, source.h))};
}

Size SharpIntermediate(Size destination, Size source) {
  const Size factor = SharpPrescale(destination, source);
  return {source.w * factor.w, source.h * factor.h};
}

Size WindowSize(int scale, Aspect aspect) {
  const Size units = AspectUnits(aspect);
  return {units.w * scale, units.h * scale};
}

int DefaultWindowScale(Size usableDesktop, Aspect aspect) {
  const Size units = AspectUnits(aspect);
  // A 1920x1040 desktop at 4:3 gives min(6, 4) = 4.
  return std::max(1, std::min(usableDesktop.w / units.w, usableDesktop.h / units.h));
}

int FittingWindowScale(int requested, Size usableDesktop, Aspect aspect) {
  const Size window = WindowSize(requested, aspect);
  if (window.w <= usableDesktop.w && window.h <= usableDesktop.h) return requested;
  return std::min(requested, DefaultWindowScale(usableDesktop, aspect));
}

}  // namespace ironbars::host
