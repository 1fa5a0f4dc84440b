/*
 * Turns lines of text into a small RGBA image and works out where that image goes over the
 * picture. RenderOverlay sizes a panel to the longest line and draws at 1x; the enlarging is left
 * to OverlayPlace, whose rectangle is a whole multiple of the image. Neither function keeps state
 * between calls.
 */
#include "host/overlay.h"

#include <algorithm>

#include "assets/font.inc"

namespace ironbars::host {

namespace {
constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;
constexpr int kMarginX = kGlyphWidth / 2;
constexpr int kMarginY = kGlyphHeight / 4;
constexpr uint8_t kPanelAlpha = 0xB0;
constexpr uint8_t kInk = 0xF0;
// The text mode's 400 lines: below about twice that the font stays at 1x.
constexpr int kLinesPerScale = 800;
}  // namespace

OverlayImage RenderOverlay(const std::vector<std::string>& lines) {
  OverlayImage image;
  if (lines.empty()) return image;
  size_t columns = 0;
  for (const std::string& line : lines) columns = std::max(columns, line.size());
  image.width = static_cast<int>(columns) * kGlyphWidth + 2 * kMarginX;
  image.height = static_cast<int>(lines.size()) * kGlyphHeight + 2 * kMarginY;
  // Two lines, the longer of 10 characters, give 10 * 8 + 8 = 88 by 2 * 16 + 8 = 40 pixels, so
  // 14080 bytes.
  image.rgba.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4, 0);
  for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = kPanelAlpha;  // black, translucent
  for (size_t row = 0; row < lines.size(); ++row) {
    for (size_t column = 0; column < lines[row].size(); ++column) {
      // Where char is signed, a character from 0x80 up would otherwise become a negative index
      // into the font.
      const auto character = static_cast<uint8_t>(lines[row][column]);
      for (int y = 0; y < kGlyphHeight; ++y) {
        const uint8_t dots = assets::kTextFont[static_cast<size_t>(character) * kGlyphHeight + static_cast<size_t>(y)];
        for (int x = 0; x < kGlyphWidth; ++x) {
          // The top bit is the leftmost dot: x = 0 tests bit 7, x = 7 tests bit 0. A clear dot
          // leaves the panel showing.
          if ((dots >> (kGlyphWidth - 1 - x) & 1) == 0) continue;
          const int px = kMarginX + static_cast<int>(column) * kGlyphWidth + x;
          const int py = kMarginY + static_cast<int>(row) * kGlyphHeight + y;
          uint8_t* pixel =
              &image.rgba[(static_cast<size_t>(py) * static_cast<size_t>(image.width) + static_cast<size_t>(px)) * 4];
          pixel[0] = pixel[1] = pixel[2] = kInk;
          pixel[3] = 0xFF;
        }
      }
    }
  }
  return image;
}

Rect OverlayPlace(const Rect& picture, Size overlay) {
  // Integer division steps the scale: a height of 799 gives 1, 800 gives 2, 1600 gives 3.
  const int scale = std::max(1, picture.h / kLinesPerScale + 1);
  return {picture.x + scale * kGlyphWidth, picture.y + scale * kGlyphWidth, overlay.w * scale, overlay.h * scale};
}

}  // namespace ironbars::host
