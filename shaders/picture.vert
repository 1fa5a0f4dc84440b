// The picture's quad: it covers the viewport, which the presenter sets to
// the picture's place in the window. Written in the GLSL subset WebGL 1
// accepts (GLSL ES 1.00); the presenter puts the version line in front.

attribute vec2 aCorner;  // (0,0) top-left to (1,1) bottom-right

uniform vec2 uOutputSize;  // the picture's size in the window, in pixels

// The window pixel this fragment is, counted from the picture's top-left
// corner; pixel centres fall on .5.
varying vec2 vPixel;

void main() {
  vPixel = aCorner * uOutputSize;
  gl_Position = vec4(aCorner.x * 2.0 - 1.0, 1.0 - aCorner.y * 2.0, 0.0, 1.0);
}
