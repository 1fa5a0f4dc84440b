// The picture's quad (GLSL ES 1.00, WebGL 1's subset, shared by the native
// window and the browser page).
//   a_position  the 4:3 rectangle's corners in clip space
//   a_texCoord  0..1 across the picture, (0,0) at its top-left pixel
attribute vec2 a_position;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;

void main() {
  v_texCoord = a_texCoord;
  gl_Position = vec4(a_position, 0.0, 1.0);
}
