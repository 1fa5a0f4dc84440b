// One pass from the screen's palette indices to the window: the palette
// lookup, the scaling and, for the CRT look, scanlines and a shadow mask.
// Written in the GLSL subset WebGL 1 accepts (GLSL ES 1.00); the presenter
// puts the version line in front, and one of SCALING_NEAREST, SCALING_SHARP
// or SCALING_CRT.

#ifdef GL_ES
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
#endif

uniform sampler2D uIndices;  // the picture: each texel's luminance is its index / 255
uniform sampler2D uPalette;  // 256x1: the DAC's colours, index i at (i + 0.5) / 256
uniform vec2 uSourceSize;    // the picture in its own pixels: 320x200 (or 720x400)
uniform vec2 uOutputSize;    // the picture in window pixels
// Sharp scaling: each axis magnified by its whole multiple (the smallest
// one at least as large as the output) by repetition, then brought to the
// output's size by linear interpolation. Edges stay within one window pixel.
uniform vec2 uPrescale;

varying vec2 vPixel;

// The colour of the source pixel `texel` (whole-number coordinates).
vec3 Colour(vec2 texel) {
  float index = texture2D(uIndices, (texel + 0.5) / uSourceSize).r;
  return texture2D(uPalette, vec2((index * 255.0 + 0.5) / 256.0, 0.5)).rgb;
}

vec3 Nearest() { return Colour(floor(vPixel * uSourceSize / uOutputSize)); }

vec3 Sharp() {
  // In the magnified picture's pixels, centres on whole numbers, as linear
  // filtering samples it; clamped at the picture's edges.
  vec2 magnified = uPrescale * uSourceSize;
  vec2 at = vPixel * magnified / uOutputSize - 0.5;
  vec2 first = floor(at);
  vec2 weight = at - first;
  vec2 a = clamp(first, vec2(0.0), magnified - 1.0);
  vec2 b = clamp(first + 1.0, vec2(0.0), magnified - 1.0);
  // The source pixels they repeat; the half keeps the division away from a
  // whole number, where rounding could fall either side.
  vec2 ta = floor((a + 0.5) / uPrescale);
  vec2 tb = floor((b + 0.5) / uPrescale);
  vec3 top = mix(Colour(ta), Colour(vec2(tb.x, ta.y)), weight.x);
  vec3 bottom = mix(Colour(vec2(ta.x, tb.y)), Colour(tb), weight.x);
  return mix(top, bottom, weight.y);
}

#ifdef SCALING_CRT
// A monitor of the time: each source row is a beam whose brightness falls
// off from its centre (wider where the picture is bright), seen through an
// aperture grille of red, green and blue stripes one window pixel wide.
vec3 Crt() {
  vec3 colour = Sharp();
  float row = fract(vPixel.y * uSourceSize.y / uOutputSize.y) - 0.5;  // -0.5 to 0.5 across the row
  float brightness = max(colour.r, max(colour.g, colour.b));
  float width = mix(0.30, 0.55, brightness);
  float beam = exp(-(row * row) / (2.0 * width * width));
  float stripe = mod(floor(vPixel.x), 3.0);
  vec3 mask = stripe < 1.0 ? vec3(1.0, 0.72, 0.72) : (stripe < 2.0 ? vec3(0.72, 1.0, 0.72) : vec3(0.72, 0.72, 1.0));
  // The grille and the gaps between the beams take light away; give it back.
  return min(colour * beam * mask * 1.45, vec3(1.0));
}
#endif

void main() {
#if defined(SCALING_NEAREST)
  gl_FragColor = vec4(Nearest(), 1.0);
#elif defined(SCALING_CRT)
  gl_FragColor = vec4(Crt(), 1.0);
#else
  gl_FragColor = vec4(Sharp(), 1.0);
#endif
}
