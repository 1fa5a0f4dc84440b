#pragma once
// What the window draws over the picture: the player's short notices
// (volume, mute, a screenshot saved, no audio device) and the Tab overlay's
// lines, in the text mode's font on a translucent panel. Kept apart from any
// renderer so both presenters draw the same image and a test can read it.

#include <cstdint>
#include <string>
#include <vector>

#include "host/viewport.h"

namespace ironbars::host {

struct OverlayImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // row-major, four bytes a pixel: red, green, blue, alpha (straight)
  friend bool operator==(const OverlayImage&, const OverlayImage&) = default;
};

// Each character one 8x16 cell of the font; a margin of half a cell around
// the lines. Empty (0x0) when there are no lines.
OverlayImage RenderOverlay(const std::vector<std::string>& lines);

// Where the overlay goes: at the picture's top-left corner, a cell in from
// it, the font at its text-mode size or a whole multiple of it as the
// picture is larger.
Rect OverlayPlace(const Rect& picture, Size overlay);

}  // namespace ironbars::host
