#include "scenes/model/projection.h"

#include "assets/sine_table.h"
#include "platform/bits.h"
#include "raster/fixed_point.h"

namespace ironbars::scenes::model {

namespace {

using raster::Low32;

// A coordinate times a 512-scaled coefficient, exactly, shifted right
// arithmetically by `shift` and kept to 32 bits.
int32_t Term(int32_t coordinate, int32_t coefficient, unsigned shift) {
  return Low32((int64_t{coordinate} * coefficient) >> shift);
}

// t * 4096 with the low 12 bits filled with t's sign, in 64 bits, divided by
// the depth with truncation toward zero; the quotient's low 32 bits.
int32_t Divide(int32_t t, int32_t depth) {
  const int64_t dividend = int64_t{t} * 4096 + (t < 0 ? 4095 : 0);
  return Low32(dividend / depth);
}

}  // namespace

void ProjectVertices(ModelState& state, int16_t yaw, int16_t pitch) {
  const int32_t s1 = assets::SineOf(yaw);
  const int32_t c1 = assets::CosineOf(yaw);
  const int32_t s2 = assets::SineOf(pitch);
  const int32_t c2 = assets::CosineOf(pitch);
  // The products of two sines, once per frame, scaled by 512 like a sine.
  const int32_t kcc = (c2 * c1) >> 9;
  const int32_t kss = (s1 * s2) >> 9;
  const int32_t ksc = (s1 * c2) >> 9;
  const int32_t kcs = (s2 * c1) >> 9;

  // Pass 1: camera space, eight times the world units. The position is read
  // for every vertex, as a tick may move it during the pass.
  for (size_t i = 0; i < kWorldVertexCount; ++i) {
    const ModelVertex& v = state.WorldVertices[i];
    const SceneCamera& camera = state.camera;
    const int32_t dx = WrapSub(v.x, camera.CameraPositionX);
    const int32_t dy = WrapSub(v.y, camera.CameraPositionY);
    const int32_t dz = WrapSub(v.z, camera.CameraPositionZ.whole);
    // The difference is negated before it is multiplied, which matters for
    // the rounding of the shift.
    const int32_t minusDy = WrapSub(int32_t{0}, dy);
    const int32_t minusDz = WrapSub(int32_t{0}, dz);
    const int32_t x = WrapAdd(WrapAdd(Term(dx, c1, 6), Term(minusDy, kss, 6)), Term(minusDz, ksc, 6));
    const int32_t y = WrapAdd(Term(dy, c2, 6), Term(minusDz, s2, 6));
    const int32_t z = WrapAdd(WrapAdd(Term(dx, s1, 6), Term(dy, kcs, 6)), Term(dz, kcc, 6));
    state.ProjectedVertices[i] = {x, y, z};
  }
  // Pass 2: the perspective divide in place; a depth of 0 becomes 1.
  for (size_t i = 0; i < kWorldVertexCount; ++i) {
    ProjectedVertex& p = state.ProjectedVertices[i];
    if (p.depth == 0) p.depth = 1;
    p = {Divide(p.sx, p.depth), Divide(p.sy, p.depth), p.depth};
  }
}

}  // namespace ironbars::scenes::model
