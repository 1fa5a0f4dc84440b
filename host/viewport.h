#pragma once
// Window geometry of the live picture, kept apart from SDL so it can be
// tested: where the picture goes in a window, how far the sharp scaler
// magnifies it before smoothing, and the window's size.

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

// Sharp scaling's whole multiples: in each direction the smallest whole
// factor that magnifies the source (320x200, or the text mode's 720x400) to
// at least the destination's size.
Size SharpPrescale(Size destination, Size source);
// Sharp scaling's intermediate: the picture magnified by those factors, then
// smoothed down to the destination.
Size SharpIntermediate(Size destination, Size source = {320, 200});

// The window at scale N is 320N x 240N (4:3) or 320N x 200N (square); the
// default N is the largest that fits the usable desktop, at least 1.
Size WindowSize(int scale, Aspect aspect);
int DefaultWindowScale(Size usableDesktop, Aspect aspect);
// --window-scale N: N when its window fits the usable desktop, else the
// default (the largest that fits).
int FittingWindowScale(int requested, Size usableDesktop, Aspect aspect);

}  // namespace ironbars::host
