// Sharp scaling's first step where the width is a whole multiple: the
// picture scaled sharp down the rows, straight from its palette indices,
// into a texture of the source's columns by the window's rows; the window
// pass then magnifies it across by a plain nearest copy. (See the window
// pass, picture.frag, for the scaling itself.) Drawn with picture.vert and
// SCALING_SHARP. Written in the GLSL subset WebGL 1 accepts (GLSL ES 1.00).

#ifdef GL_ES
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
#endif

uniform sampler2D uIndices;  // the picture: each texel's luminance is its index / 255
uniform sampler2D uPalette;  // 256x1: the DAC's colours, index i at (i + 0.5) / 256
uniform vec2 uSourceSize;    // the picture's own size
uniform vec2 uPrescale;      // k down the rows (1 across)
uniform vec2 uBlendStart;    // 0.5 - 0.5 k
uniform vec2 uTexelSize;     // 1 / uSourceSize

varying vec2 vSource;  // in source pixels

vec3 Colour(float column, float row) {
  float index = texture2D(uIndices, (vec2(column, row) + 0.5) * uTexelSize).r;
  return texture2D(uPalette, vec2(index * (255.0 / 256.0) + 0.5 / 256.0, 0.5)).rgb;
}

void main() {
  float column = floor(vSource.x);
  // The blend between row `first` and the next, as in picture.frag.
  float first = floor(vSource.y - 0.5);
  float blend = clamp((vSource.y - 0.5 - first) * uPrescale.y + uBlendStart.y, 0.0, 1.0);
  float above = max(first, 0.0);
  float below = min(first + 1.0, uSourceSize.y - 1.0);
  gl_FragColor = vec4(mix(Colour(column, above), Colour(column, below), blend), 1.0);
}
