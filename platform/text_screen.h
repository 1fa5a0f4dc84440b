#pragma once
// The picture of the text mode as the VGA draws it in mode 03h: 80x25 cells
// of 9x16 dots, 720x400, shown at 4:3 like every other mode. Each cell is its
// character's 8x16 shape from the font (assets/font.txt) and a ninth column,
// the background except for the line-drawing characters C0h-DFh, which
// repeat their eighth column there so that lines join. Dots are the
// attribute's foreground or background colour through the attribute
// controller and the DAC as the BIOS sets them for mode 03h: the CGA's 16
// colours.
//
// Blinking follows the card's frame counter: the cursor shows for 8 frames
// and hides for 8, blinking characters show for 16 and hide for 16 (at
// 70 Hz, about 4 and 2 times a second).

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/text_mode.h"
#include "platform/vga.h"

namespace ironbars::platform {

inline constexpr uint32_t kCellWidth = 9;
inline constexpr uint32_t kCellHeight = 16;
inline constexpr uint32_t kFontGlyphBytes = 16;                          // a row of 8 dots per byte, bit 7 leftmost
inline constexpr uint32_t kTextScreenWidth = kTextColumns * kCellWidth;  // 720
inline constexpr uint32_t kTextScreenHeight = kTextRows * kCellHeight;   // 400
inline constexpr uint32_t kTextScreenPixels = kTextScreenWidth * kTextScreenHeight;
inline constexpr uint32_t kTextColours = 16;

// The DAC entry (6-bit red, green, blue) of an EGA colour number rgbRGB, as
// the BIOS loads it: a primary bit adds two thirds of full scale, its
// secondary one third.
constexpr std::array<uint8_t, 3> EgaColour(uint8_t colour) {
  const auto component = [colour](int primary, int secondary) {
    return static_cast<uint8_t>(((colour >> primary) & 1) * 0x2A + ((colour >> secondary) & 1) * 0x15);
  };
  return {component(2, 5), component(1, 4), component(0, 3)};
}

// The attribute controller's palette registers for mode 03h: colour 6 is
// EGA colour 14h (brown rather than dark yellow), 8-15 the bright 38h-3Fh.
inline constexpr std::array<uint8_t, kTextColours> kTextPaletteRegisters{
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// The 16 attribute colours as a DAC: entry i is attribute colour i in 6-bit
// components; the entries past 15 are black.
constexpr Dac TextPalette() {
  Dac dac{};
  for (uint32_t i = 0; i < kTextColours; ++i) {
    const auto rgb = EgaColour(kTextPaletteRegisters[i]);
    for (uint32_t c = 0; c < 3; ++c) dac[i * 3 + c] = rgb[c];
  }
  return dac;
}

constexpr bool CursorShown(uint64_t frame) { return frame / 8 % 2 == 0; }
constexpr bool BlinkingCharactersShown(uint64_t frame) { return frame / 16 % 2 == 0; }

struct TextPicture {
  std::vector<uint8_t> pixels;  // 720x400 attribute colours 0-15, row-major
  Dac palette = TextPalette();  // for the colours: 6-bit like the DAC
};

TextPicture RenderTextScreen(const TextScreen& screen);

// A text screen's picture, drawn again only when something it shows
// changed: the cells, the cursor, blink, or a blink phase. At the DOS prompt
// that is every 8 frames (the cursor), so holding a screen costs one
// drawing per change rather than one per frame.
class TextPictureCache {
 public:
  // The picture of `screen`; `Changed` tells whether it was drawn anew.
  const TextPicture& Render(const TextScreen& screen);
  bool Changed() const { return changed_; }

 private:
  struct Shown {
    std::array<uint8_t, kTextPageBytes> cells{};
    TextCursor cursor;
    bool blink = true;
    bool cursorPhase = false;
    bool blinkPhase = false;
    friend bool operator==(const Shown&, const Shown&) = default;
  };
  std::optional<Shown> shown_;
  TextPicture picture_;
  bool changed_ = false;
};

}  // namespace ironbars::platform
