#pragma once
// Which inner loops the picture routines run. The fast ones work many
// pixels at a time in fixed-width groups (the compilers turn each group into
// vector instructions); the plain ones take one pixel after another, as the
// original's loops did. Both give the same pixels and depths byte for byte:
// the plain loops are kept as the reference the tests and the fuzz target
// hold the fast ones to.

#include <array>
#include <cstddef>
#include <cstdint>

namespace ironbars::raster {

enum class PixelLoops : uint8_t { kFast, kReference };

// The pixels of one group of the fast loops: a multiple of every vector
// width the compilers use for bytes (16 for SSE2 and WebAssembly's SIMD, 32
// for AVX2), and more iterations than g++ unrolls whole (16), which would
// leave a group's loop as scalar code.
inline constexpr size_t kLanes = 32;

// A fast loop that widens with the processor it runs on: on x86-64 the
// compiler builds the function twice, for the baseline (16-byte SSE2 lanes)
// and for AVX2 (32-byte lanes), and the loader picks one by the processor
// it finds. Both are the same C++ and give the same bytes. A loop's helpers
// must be inlined into it (always_inline) to be built for its AVX2 form too.
// Configured with -DIRONBARS_CPU_CLONES=OFF the baseline is all there is:
// the tests run that way as well, so both forms are held to the reference.
#if defined(IRONBARS_CPU_CLONES) && defined(__x86_64__) && defined(__ELF__) && !defined(__EMSCRIPTEN__)
#define IRONBARS_WIDENING_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define IRONBARS_WIDENING_LOOP
#endif

// Each lane's number, as a 16-bit value: a loop's own counter would be
// widened to 64-bit lanes wherever a lane uses its number.
inline constexpr std::array<uint16_t, kLanes> kLaneNumbers = [] {
  std::array<uint16_t, kLanes> numbers{};
  for (size_t k = 0; k < kLanes; ++k) numbers[k] = static_cast<uint16_t>(k);
  return numbers;
}();

// A lane's condition as a mask of its width: all ones where it holds, else
// 0. Conditions are combined and applied as masks (and, or), which the
// compilers keep in vector lanes where branches would stop them.
template <typename T>
constexpr T LaneMask(bool holds) {
  return static_cast<T>(-static_cast<int32_t>(holds));
}

}  // namespace ironbars::raster
