#pragma once
// SDL key positions to the PC keyboard's scan code set 1. Keys of the
// extended block send E0h before their code.

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace ironbars::host {

// The codes a key sends when pressed (released: each code with bit 7 set,
// the E0h prefix unchanged). Empty for keys the PC keyboard lacks.
std::vector<uint8_t> PressCodes(SDL_Scancode key);
std::vector<uint8_t> ReleaseCodes(SDL_Scancode key);

}  // namespace ironbars::host
