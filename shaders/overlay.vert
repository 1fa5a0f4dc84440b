// The overlay's quad (the player's notices and the Tab overlay) over the
// viewport the presenter sets. GLSL ES 1.00, as WebGL 1 accepts it.

attribute vec2 aCorner;  // (0,0) top-left to (1,1) bottom-right

varying vec2 vTexel;

void main() {
  vTexel = aCorner;
  gl_Position = vec4(aCorner.x * 2.0 - 1.0, 1.0 - aCorner.y * 2.0, 0.0, 1.0);
}
