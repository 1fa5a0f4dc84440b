#pragma once
// The song: a four-channel module's header (title, sample records, order
// list, "M.K.") and its 23 patterns of 64 rows, generated from the pattern
// listing in assets/song.txt; assets/module_layout.h says where each field
// lies. The instruments' sound is not here: the synthesizer computes it into
// the card's memory.

#include <array>
#include <cstdint>

#include "assets/module_layout.h"

namespace ironbars::assets {

namespace detail {
#include "assets/song.inc"
}  // namespace detail

inline constexpr std::array<uint8_t, module_layout::kHeaderBytes> SongHeader = detail::kSongHeaderBytes;
inline constexpr std::array<uint8_t, module_layout::kPatternTableBytes> PatternTable = detail::kSongPatternBytes;

}  // namespace ironbars::assets
