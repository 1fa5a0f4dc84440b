#pragma once
// Turns the text mode's font (assets/font.txt: "glyph HEX" and a note, then
// the character drawn as 16 rows of 8 dots, '#' ink and '.' empty) into the C++ data the card draws
// from: 256 glyphs of 16 bytes, bit 7 the leftmost dot. Every printable
// ASCII character (20h-7Eh) must be drawn; the codes left out are blank.

#include <string_view>

#include "tools/generated.h"

namespace ironbars::tools {

GeneratedText MakeFontSource(std::string_view text);

}  // namespace ironbars::tools
