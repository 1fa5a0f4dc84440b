/*
 * Turns a text screen's character cells into one colour number per dot, and keeps the last picture
 * so that an unchanged screen is not drawn again. The cache compares what is visible with what it
 * drew before and calls the renderer only on a difference. The renderer walks the cells, builds a
 * nine-bit row of dots for each scan line and writes foreground or background for each bit.
 */
#include "platform/text_screen.h"

#include "assets/font.inc"

namespace ironbars::platform {

namespace {

constexpr uint8_t kFirstLineDrawing = 0xC0;
constexpr uint8_t kLastLineDrawing = 0xDF;

// The dots of a character's row as the card shifts them out: 8 from the
// font, then the ninth.
uint16_t NineDotRow(uint8_t character, uint32_t line) {
  const uint8_t eight = assets::kTextFont[character * kFontGlyphBytes + line];
  const bool lineDrawing = character >= kFirstLineDrawing && character <= kLastLineDrawing;
  // Bit 8 is the leftmost dot. For a font row of 81h, a line-drawing character gives 103h and any
  // other 102h.
  return static_cast<uint16_t>(eight << 1 | (lineDrawing ? eight & 1 : 0));
}

}  // namespace

TextPicture RenderTextScreen(const TextScreen& screen) {
  TextPicture picture;
  picture.pixels.resize(kTextScreenPixels);
  const bool blinkingShown = BlinkingCharactersShown(screen.frame);
  const TextCursor& cursor = screen.cursor;
  const bool cursorShown = CursorShown(screen.frame) && cursor.startLine <= cursor.endLine;
  for (uint32_t row = 0; row < kTextRows; ++row) {
    for (uint32_t column = 0; column < kTextColumns; ++column) {
      const uint32_t cell = (row * kTextColumns + column) * 2;
      const uint8_t character = screen.cells[cell];
      const uint8_t attribute = screen.cells[cell + 1];
      const uint8_t foreground = attribute & 0x0F;
      // With blink on, bit 7 blinks the character and the background has
      // only the eight dark colours; with it off, bit 7 brightens it.
      const auto background = static_cast<uint8_t>(screen.blink ? (attribute >> 4) & 0x07 : attribute >> 4);
      const bool inked = !screen.blink || (attribute & kTextBlinkBit) == 0 || blinkingShown;
      const bool hasCursor = cursorShown && cursor.column == column && cursor.row == row;
      for (uint32_t line = 0; line < kCellHeight; ++line) {
        uint16_t dots = inked ? NineDotRow(character, line) : 0;
        // This comes after the blink test, so the cursor stays solid foreground even over a
        // character that is blinked off.
        if (hasCursor && line >= cursor.startLine && line <= cursor.endLine) dots = 0x1FF;
        uint8_t* out = &picture.pixels[(row * kCellHeight + line) * kTextScreenWidth + column * kCellWidth];
        for (uint32_t dot = 0; dot < kCellWidth; ++dot) {
          out[dot] = (dots >> (kCellWidth - 1 - dot) & 1) != 0 ? foreground : background;
        }
      }
    }
  }
  return picture;
}

const TextPicture& TextPictureCache::Render(const TextScreen& screen) {
  // The key holds the two blink phases instead of the frame number, so frames 0 to 7 compare equal
  // and frame 8 flips the cursor's phase.
  const Shown now{screen.cells, screen.cursor, screen.blink, CursorShown(screen.frame),
                  BlinkingCharactersShown(screen.frame)};
  // An empty key makes the first call draw.
  changed_ = !shown_ || *shown_ != now;
  if (changed_) {
    picture_ = RenderTextScreen(screen);
    shown_ = now;
  }
  return picture_;
}

}  // namespace ironbars::platform
