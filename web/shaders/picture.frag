// The picture from indices and palette in one pass (GLSL ES 1.00, WebGL 1's
// subset, shared by the native window and the browser page).
//   u_indices     the screen: one palette index per texel (LUMINANCE or
//                 ALPHA-free single channel in .r), NEAREST, CLAMP_TO_EDGE
//   u_palette     256x1 RGB: the DAC, each 6-bit value v stored as v << 2 | v >> 4
//   u_sourceSize  the screen in pixels: 320x200 in mode 13h, 720x400 in text mode
//   u_outputSize  the 4:3 rectangle on the canvas in device pixels
//   u_scaling     0 nearest, 1 sharp, 2 CRT
// The palette lookup comes before any filtering: indices do not blend.
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif

uniform sampler2D u_indices;
uniform sampler2D u_palette;
uniform vec2 u_sourceSize;
uniform vec2 u_outputSize;
uniform int u_scaling;
varying vec2 v_texCoord;

// The colour of the source pixel at whole coordinates `pixel`.
vec3 Colour(vec2 pixel) {
  float index = floor(texture2D(u_indices, (pixel + 0.5) / u_sourceSize).r * 255.0 + 0.5);
  return texture2D(u_palette, vec2((index + 0.5) / 256.0, 0.5)).rgb;
}

void main() {
  vec2 at = v_texCoord * u_sourceSize;  // in source pixels
  if (u_scaling == 0) {
    gl_FragColor = vec4(Colour(floor(at)), 1.0);
    return;
  }
  // Sharp scaling: every source pixel is a flat block; only an output pixel
  // that straddles a block edge mixes the two blocks, by its coverage.
  vec2 scale = u_outputSize / u_sourceSize;  // output pixels per source pixel
  vec2 cell = floor(at - 0.5);
  vec2 w = clamp((fract(at - 0.5) - 0.5) * scale + 0.5, 0.0, 1.0);
  vec3 top = mix(Colour(cell), Colour(cell + vec2(1.0, 0.0)), w.x);
  vec3 bottom = mix(Colour(cell + vec2(0.0, 1.0)), Colour(cell + vec2(1.0, 1.0)), w.x);
  vec3 colour = mix(top, bottom, w.y);
  if (u_scaling == 2) {
    // The CRT look: dark gaps between the beam's lines (one per source row)
    // and a faint three-colour aperture mask across the output's columns.
    float line = sin(fract(at.y) * 3.14159265);
    colour *= mix(0.55, 1.08, line);
    float column = mod(floor(gl_FragCoord.x), 3.0);
    vec3 mask = vec3(column == 0.0 ? 1.0 : 0.9, column == 1.0 ? 1.0 : 0.9, column == 2.0 ? 1.0 : 0.9);
    colour *= mask;
  }
  gl_FragColor = vec4(colour, 1.0);
}
