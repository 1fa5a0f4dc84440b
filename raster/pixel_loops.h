#pragma once
// Which inner loops the picture routines run. The fast ones work many
// pixels at a time in fixed-width groups (the compilers turn each group into
// vector instructions); the plain ones take one pixel after another, as the
// original's loops did. Both give the same pixels and depths byte for byte:
// the plain loops are kept as the reference the tests and the fuzz target
// hold the fast ones to.

#include <cstddef>
#include <cstdint>

namespace ironbars::raster {

enum class PixelLoops : uint8_t { kFast, kReference };

// The pixels of one group of the fast loops: a multiple of every vector
// width the compilers use for bytes (16 for SSE2 and WebAssembly's SIMD, 32
// for AVX2), and more iterations than g++ unrolls whole (16), which would
// leave a group's loop as scalar code.
inline constexpr size_t kLanes = 32;

}  // namespace ironbars::raster
