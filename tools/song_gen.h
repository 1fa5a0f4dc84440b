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

#include "tools/generated.h"

namespace ironbars::tools {

inline constexpr size_t kSongHeaderSize = 1084;
inline constexpr size_t kSongPatterns = 23;
inline constexpr size_t kSongPatternSize = 1024;

struct ParsedSong {
  std::optional<std::array<uint8_t, kSongHeaderSize>> header;
  std::vector<uint8_t> patterns;  // kSongPatterns * kSongPatternSize
  std::string error;              // "line N: ..." when refused
};

ParsedSong ParseSong(std::string_view listing);

// The C++ data for assets/song.inc.
GeneratedText MakeSongSource(std::string_view listing);

// The Amiga period of a note name such as "C-2" or "F#1" (octaves 0-4), or
// nothing for anything else.
std::optional<uint16_t> NotePeriod(std::string_view note);

}  // namespace ironbars::tools
