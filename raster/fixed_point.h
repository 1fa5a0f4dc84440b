#pragma once
// Fixed-point helpers shared by the 3D scenes. Every fixed-point division
// forms its dividend with SignFilledShift and truncates toward zero, as the
// original's shift-then-IDIV sequences did.

#include <cassert>
#include <cstdint>

#include "platform/bits.h"

namespace ironbars::raster {

// t shifted left by n bits in 32-bit arithmetic, the n vacated low bits
// filled with copies of t's sign bit: t * 2^n when t >= 0 and
// t * 2^n + 2^n - 1 when t < 0 (so the quotient truncates like a rounded
// negative dividend). Bits shifted out of the top are lost.
constexpr int32_t SignFilledShift(int32_t t, unsigned n) {
  const uint32_t shifted = static_cast<uint32_t>(t) << n;
  const uint32_t fill = t < 0 ? (1u << n) - 1 : 0u;
  return static_cast<int32_t>(shifted | fill);
}

// The same in 64 bits, for quantities that do not fit 32 once shifted.
constexpr int64_t SignFilledShift64(int64_t t, unsigned n) {
  const uint64_t shifted = static_cast<uint64_t>(t) << n;
  const uint64_t fill = t < 0 ? (uint64_t{1} << n) - 1 : 0u;
  return static_cast<int64_t>(shifted | fill);
}

constexpr int64_t TruncatingDivide64(int64_t a, int64_t b) {
  assert(b > 0);
  // The same quotient from the shorter (faster) division where both fit.
  if (a >= INT32_MIN && a <= INT32_MAX && b <= INT32_MAX) return static_cast<int32_t>(a) / static_cast<int32_t>(b);
  return a / b;
}

// Signed 32-bit division truncating toward zero. Divisors are positive
// wherever the rasterizer divides.
constexpr int32_t TruncatingDivide(int32_t a, int32_t b) {
  assert(b > 0);
  return a / b;
}

// The signed 16-bit value of a 32-bit quantity's low 16 bits.
constexpr int16_t Low16(int64_t v) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v) & 0xFFFFu));
}

// The signed 32-bit value of a wider quantity's low 32 bits, as a 32-bit
// register keeps an exact product or sum.
constexpr int32_t Low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

}  // namespace ironbars::raster
