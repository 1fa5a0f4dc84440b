// The window pass: the picture's quad covers the viewport, which the
// presenter sets to the picture's place in the window. Written in the GLSL
// subset WebGL 1 accepts (GLSL ES 1.00); the presenter puts the version
// line in front.

attribute vec2 aCorner;  // (0,0) top-left to (1,1) bottom-right

uniform vec2 uOutputSize;  // the picture's size in the window, in pixels
uniform vec2 uSourceSize;  // the picture's own size: 320x200 (or 720x400)
// 1 into the window; -1 into a texture, which keeps the picture's first row
// at its own first row, as the colour texture has it.
uniform float uRowDirection;

// Only what the scaling reads: a software renderer interpolates each one
// for every pixel.
#ifdef SCALING_NEAREST
varying vec2 vTexel;  // where in the colour texture, 0 to 1
#else
varying vec2 vSource;  // the same in source pixels, 0 to the width and height
#endif
#ifdef SCALING_CRT
// The window pixel this fragment is, counted from the picture's top-left
// corner; pixel centres fall on .5.
varying vec2 vPixel;
#endif

void main() {
#ifdef SCALING_NEAREST
  vTexel = aCorner;
#else
  vSource = aCorner * uSourceSize;
#endif
#ifdef SCALING_CRT
  vPixel = aCorner * uOutputSize;
#endif
  gl_Position = vec4(aCorner.x * 2.0 - 1.0, (1.0 - aCorner.y * 2.0) * uRowDirection, 0.0, 1.0);
}
