// The palette pass: each of the picture's pixels from its palette index to
// its colour, once for each new picture (64,000 fragments in mode 13h).
// Written in the GLSL subset WebGL 1 accepts (GLSL ES 1.00).

#ifdef GL_ES
precision mediump float;
#endif

uniform sampler2D uIndices;  // the picture: each texel's luminance is its index / 255
uniform sampler2D uPalette;  // 256x1: the DAC's colours, index i at (i + 0.5) / 256

varying vec2 vTexel;

void main() {
  float index = texture2D(uIndices, vTexel).r;  // the viewport is the texture's size: texel centres exactly
  // From i / 255 to (i + 0.5) / 256, entry i's centre.
  gl_FragColor = texture2D(uPalette, vec2(index * (255.0 / 256.0) + 0.5 / 256.0, 0.5));
}
