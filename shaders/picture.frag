// The window pass: the picture's colours (from the palette pass) scaled to
// the window in one pass, nearest, sharp, or sharp with the CRT look.
// Written in the GLSL subset WebGL 1 accepts (GLSL ES 1.00); the presenter
// puts the version line in front and one of SCALING_NEAREST, SCALING_SHARP
// or SCALING_CRT (with SHARP_WHOLE_X, SHARP_WHOLE_Y where that axis is a
// whole multiple). The colour texture filters nearest for SCALING_NEAREST,
// linearly for the others.

#ifdef GL_ES
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
#endif

uniform sampler2D uColours;  // the picture in colours, its own size
uniform vec2 uSourceSize;    // that size: 320x200 (or 720x400)
uniform vec2 uOutputSize;    // the picture in window pixels
// Sharp scaling: each axis magnified by its whole multiple k (the smallest
// one at least as large as the output) by repetition, then brought to the
// output's size by linear interpolation, so an edge between two pixels
// blends across at most one window pixel. uPrescale is k, uBlendStart
// 0.5 - 0.5 k (where the blend starts, scaled), uTexelSize 1 / uSourceSize
// and uHalfTexel half that: the first pixel's centre.
uniform vec2 uPrescale;
uniform vec2 uBlendStart;
uniform vec2 uTexelSize;
uniform vec2 uHalfTexel;

// What each scaling reads (the vertex shader writes the same ones).
#ifdef SCALING_NEAREST
varying vec2 vTexel;
#else
varying vec2 vSource;
#endif
#ifdef SCALING_CRT
varying vec2 vPixel;
#endif

#ifndef SCALING_NEAREST
// Sharp scaling with one linear fetch: where in the source to sample so that
// the texture unit's linear filter gives what the magnified picture gives.
// Counted from the source pixels' centres, the blend between pixel i and
// the next runs across the band of 1/k around the edge between them (i +
// 0.5); nearer their centres it samples the centre, one colour alone.
// Kept to a few operations, one axis at a time: a software renderer runs it
// for every pixel, and along an axis whose output is a whole multiple of the
// source it is simply the nearest pixel's centre.
float SharpAxis(float source, float prescale, float blendStart) {
  float first = floor(source - 0.5);
  return first + clamp((source - 0.5 - first) * prescale + blendStart, 0.0, 1.0);
}

vec2 SharpTexel() {
#ifdef SHARP_WHOLE_X
  float x = floor(vSource.x);
#else
  float x = SharpAxis(vSource.x, uPrescale.x, uBlendStart.x);
#endif
#ifdef SHARP_WHOLE_Y
  float y = floor(vSource.y);
#else
  float y = SharpAxis(vSource.y, uPrescale.y, uBlendStart.y);
#endif
  return vec2(x, y) * uTexelSize + uHalfTexel;
}
#endif

#ifdef SCALING_CRT
// A monitor of the time: each source row is a beam whose brightness falls
// off from its centre (wider where the picture is bright), seen through an
// aperture grille of red, green and blue stripes one window pixel wide.
vec3 Crt(vec3 colour) {
  float row = fract(vSource.y) - 0.5;  // -0.5 to 0.5 across the source row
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
  gl_FragColor = texture2D(uColours, vTexel);
#elif defined(SCALING_CRT)
  gl_FragColor = vec4(Crt(texture2D(uColours, SharpTexel()).rgb), 1.0);
#else
  gl_FragColor = texture2D(uColours, SharpTexel());
#endif
}
