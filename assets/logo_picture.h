#pragma once
// The closing scene's logo: 320 x 38 palette indices, 0 the background and
// 9, 10 and 11 the drawing, generated from assets/lettering.txt.

#include <array>
#include <cstdint>

namespace ironbars::assets {

namespace detail {
#include "assets/logo_picture.inc"
}  // namespace detail

inline constexpr std::array<uint8_t, 320 * 38> LogoPicture = detail::kLogoBytes;

}  // namespace ironbars::assets
