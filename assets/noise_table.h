#pragma once
// The opening scene's noise: 284 fixed bytes, read as little-endian 32-bit
// words at offsets that are multiples of 4.

#include <array>
#include <cstdint>

namespace ironbars::assets {

namespace detail {
#include "assets/noise_table.inc"
}  // namespace detail

inline constexpr std::array<uint8_t, 284> NoiseTable = detail::kNoiseTableBytes;

}  // namespace ironbars::assets
