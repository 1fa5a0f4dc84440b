#pragma once
// The OpenGL presenter: see presenter.h. One draw of the picture's quad per
// window frame, the fragment shader doing the palette lookup and the scaling
// (nearest, sharp, or sharp with the CRT look) in one pass; the overlay is a
// second, small quad blended over it.

#include "host/presenter.h"

namespace ironbars::host {

// Which axes of the picture's place in the window are whole multiples of
// the picture: sharp scaling is nearest along those.
struct WindowVariant {
  bool wholeX = false;
  bool wholeY = false;
  friend auto operator<=>(const WindowVariant&, const WindowVariant&) = default;
};

// The text put in front of a shader file for the context's language: GLSL
// 1.20 on OpenGL 2.1 (the precision words mean nothing there) or GLSL ES
// 1.00 on OpenGL ES 2.0, as in WebGL 1; then the scaling's defines.
std::string ShaderPreamble(bool es, Scaling scaling, WindowVariant variant);

}  // namespace ironbars::host
