// The palette pass: one quad over the picture's own pixels, drawn into the
// colour texture. Written in the GLSL subset WebGL 1 accepts (GLSL ES 1.00);
// the presenter puts the version line in front.

attribute vec2 aCorner;  // (0,0) top-left to (1,1) bottom-right

varying vec2 vTexel;

void main() {
  vTexel = aCorner;
  // Unlike the window, the colour texture keeps the picture's first row at
  // its first row, as the index texture has it.
  gl_Position = vec4(aCorner * 2.0 - 1.0, 0.0, 1.0);
}
