#include "host/viewport.h"

#include <algorithm>

namespace ironbars::host {

namespace {
constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 200;
constexpr int CeilDiv(int a, int b) { return (a + b - 1) / b; }
}  // namespace

Size AspectUnits(Aspect aspect) { return aspect == Aspect::kSquare ? Size{320, 200} : Size{320, 240}; }

Rect FitPicture(Size window, Aspect aspect) {
  const Size units = AspectUnits(aspect);
  if (window.w <= 0 || window.h <= 0) return {};
  // Width-limited or height-limited, whichever is tighter; 64-bit products.
  int w = window.w;
  int h = static_cast<int>(static_cast<long long>(window.w) * units.h / units.w);
  if (h > window.h) {
    h = window.h;
    w = static_cast<int>(static_cast<long long>(window.h) * units.w / units.h);
  }
  return {(window.w - w) / 2, (window.h - h) / 2, w, h};
}

Size SharpIntermediate(Size destination) {
  return {kPictureWidth * std::max(1, CeilDiv(destination.w, kPictureWidth)),
          kPictureHeight * std::max(1, CeilDiv(destination.h, kPictureHeight))};
}

Size WindowSize(int scale, Aspect aspect) {
  const Size units = AspectUnits(aspect);
  return {units.w * scale, units.h * scale};
}

int DefaultWindowScale(Size usableDesktop, Aspect aspect) {
  const Size units = AspectUnits(aspect);
  return std::max(1, std::min(usableDesktop.w / units.w, usableDesktop.h / units.h));
}

}  // namespace ironbars::host
