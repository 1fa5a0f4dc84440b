#pragma once
// 128-bit vectors for the depth fillers' inner loops, in the GCC/clang
// vector extensions: sixteen 8-bit or eight 16-bit lanes, which SSE2 and
// WebAssembly's SIMD both hold in one register. Written as vectors rather
// than as loops over arrays, the loops keep their vector form whatever the
// optimizer's cost model says, and at any optimization level.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ironbars::raster {

using U8x16 = uint8_t __attribute__((vector_size(16)));
using U16x8 = uint16_t __attribute__((vector_size(16)));
using I16x8 = int16_t __attribute__((vector_size(16)));
using U64x2 = uint64_t __attribute__((vector_size(16)));

// Pixels in one group of the vector loops: one 8-bit vector, two 16-bit.
inline constexpr size_t kGroupPixels = 16;
inline constexpr size_t kHalfGroup = kGroupPixels / 2;

// Every lane `value`.
inline U16x8 Broadcast16(uint16_t value) { return U16x8{} + value; }
inline U8x16 Broadcast8(uint8_t value) { return U8x16{} + value; }

// Lane k of the 16-bit lane numbers k, and of k + 8.
inline constexpr U16x8 kLowLanes = {0, 1, 2, 3, 4, 5, 6, 7};
inline constexpr U16x8 kHighLanes = {8, 9, 10, 11, 12, 13, 14, 15};

// The same 128 bits as lanes of another width (std::bit_cast, which the
// browser build's library lacks).
template <typename To, typename From>
To LaneCast(From v) {
  static_assert(sizeof(To) == sizeof(From));
  To to;
  std::memcpy(&to, &v, sizeof to);
  return to;
}

// Sixteen bytes from memory and back, at any alignment.
template <typename Vector>
Vector LoadVector(const uint8_t* from) {
  Vector v;
  std::memcpy(&v, from, sizeof v);
  return v;
}
template <typename Vector>
void StoreVector(uint8_t* to, Vector v) {
  std::memcpy(to, &v, sizeof v);
}

// The low bytes of two 16-bit lane masks (each lane all ones or zero) as
// one 8-bit lane mask, `low`'s lanes first: SSE2's signed pack.
inline U8x16 NarrowMasks(I16x8 low, I16x8 high) {
  const auto l = LaneCast<U8x16>(low);
  const auto h = LaneCast<U8x16>(high);
  return __builtin_shufflevector(l, h, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
}

// `when` where the mask's lanes are all ones, `otherwise` where they are 0.
template <typename Vector>
Vector Select(Vector mask, Vector when, Vector otherwise) {
  return (when & mask) | (otherwise & ~mask);
}

// Whether any lane is non-zero.
inline bool AnyLane(U8x16 v) {
  const auto words = LaneCast<U64x2>(v);
  return (words[0] | words[1]) != 0;
}

}  // namespace ironbars::raster
