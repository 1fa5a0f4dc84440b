#pragma once
// Window geometry of the live picture, kept apart from SDL so it can be
// tested: where the 320x200 picture goes in a window, how far the sharp
// scaler magnifies it before smoothing, and the default window size.

#include "host/options.h"

namespace ironbars::host {

struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Size {
  int w = 0;
  int h = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// The picture's shape on screen: 4:3 (each pixel 1.2 times as tall as wide)
// or 320:200 for square pixels.
Size AspectUnits(Aspect aspect);

// The largest rectangle of the picture's shape inside the window, centred.
Rect FitPicture(Size window, Aspect aspect);

// Sharp scaling's intermediate: the picture magnified by whole factors to at
// least the destination's size in each direction, then smoothed down to it.
Size SharpIntermediate(Size destination);

// The window at scale N is 320N x 240N (4:3) or 320N x 200N (square); the
// default N is the largest that fits the usable desktop, at least 1.
Size WindowSize(int scale, Aspect aspect);
int DefaultWindowScale(Size usableDesktop, Aspect aspect);

}  // namespace ironbars::host
