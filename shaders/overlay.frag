// The overlay's pixels, blended over the picture by their alpha.
// GLSL ES 1.00, as WebGL 1 accepts it.

#ifdef GL_ES
precision mediump float;
#endif

uniform sampler2D uOverlay;

varying vec2 vTexel;

void main() { gl_FragColor = texture2D(uOverlay, vTexel); }
