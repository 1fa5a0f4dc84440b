#pragma once
// The song as a four-channel "M.K." module: its patterns and order list, and
// as its samples the synthesized instruments exactly as the player plays
// them from card memory. Bytes only, no files: the export command and the
// browser page's download both take them from here.

#include <cstdint>
#include <vector>

namespace ironbars::host {

// The whole module file.
std::vector<uint8_t> BuildModule();

}  // namespace ironbars::host
