#pragma once
// The song: assets/song.txt, a pattern listing in tracker notation, turned
// into the module header (title, the fixed sample records, order list,
// signature) and the 23 patterns the player reads.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/module_layout.h"
#include "tools/generated.h"

namespace ironbars::tools {

struct [[nodiscard]] ParsedSong {
  std::optional<std::array<uint8_t, assets::module_layout::kHeaderBytes>> header;
  std::vector<uint8_t> patterns;  // assets::module_layout::kPatternTableBytes
  std::string error;              // "line N: ..." when refused
};

ParsedSong ParseSong(std::string_view listing);

// The C++ data for assets/song.inc.
GeneratedText MakeSongSource(std::string_view listing);

// The Amiga period of a note name such as "C-2" or "F#1" (octaves 0-4), or
// nothing for anything else.
[[nodiscard]] std::optional<uint16_t> NotePeriod(std::string_view note);

}  // namespace ironbars::tools
