#pragma once
// The opening scene's texture: the lettering described in
// assets/lettering.txt (a glyph drawing per letter and the three lines'
// layout), drawn and shaded, with the model scene's 64x64 tile drawn beside
// it. Rows 0-104 of the 256-column picture are generated; the texture's
// other rows are 0.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/generated.h"

namespace ironbars::tools {

inline constexpr size_t kLetteringColumns = 256;
inline constexpr size_t kLetteringRowsUsed = 105;
inline constexpr size_t kLetteringBytes = kLetteringColumns * kLetteringRowsUsed;  // 26,880

using LetteringPicture = std::array<uint8_t, kLetteringBytes>;

struct [[nodiscard]] DrawnLettering {
  std::optional<LetteringPicture> picture;
  std::string error;  // "line N: ..." when the lettering source was refused
};

DrawnLettering DrawLettering(std::string_view description);

// The C++ data for assets/lettering_texture.inc.
GeneratedText MakeLetteringSource(std::string_view description);

// The closing logo, drawn from the same description's "logo" line and
// glyphs: 320 x 38, a plate in the greys 9, 10 and 11 with the name cut
// through it to the background 0.
inline constexpr size_t kLogoColumns = 320;
inline constexpr size_t kLogoRows = 38;
using LogoImage = std::array<uint8_t, kLogoColumns * kLogoRows>;
struct [[nodiscard]] DrawnLogo {
  std::optional<LogoImage> picture;
  std::string error;
};
DrawnLogo DrawLogo(std::string_view description);
GeneratedText MakeLogoSource(std::string_view description);

// The program's icon at each size it is installed at, from the lines named
// icon-SIZE: the logo's plate made square with the line's text cut through
// it, its lit and shadowed edges SIZE/32 texels wide (at least one).
struct DrawnIcon {
  int size = 0;
  std::vector<uint8_t> pixels;  // size * size: the greys 9, 10 and 11, and 0 where the text cuts through
};
struct DrawnIcons {
  std::vector<DrawnIcon> icons;  // in the order of their lines
  std::string error;
};
DrawnIcons DrawIcons(std::string_view description);

// An icon as scalable SVG: one rectangle per block of a colour, the colours
// `rgb` (8-bit red, green, blue per palette entry) gives them.
std::string IconSvg(const DrawnIcon& icon, std::span<const uint8_t, 768> rgb);

}  // namespace ironbars::tools
