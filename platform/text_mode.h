#pragma once
// The VGA's 80x25 text mode (03h) as the CPU, the BIOS and the display see
// it, and the BIOS's and DOS's character services that write into it.
//
// The text page is character, attribute pairs, row-major, in the window at
// B800:0000: 32 KiB, eight pages of 4 KiB, page 0 shown. The window is the
// machine's own memory at B8000h, so a program's reads and writes there and
// the services below see the same bytes. An attribute's low nibble is the
// foreground colour, bits 4-6 the background and bit 7 blink (with blink off,
// the background's bright bit). The card draws each cell as 9x16 dots:
// platform/text_screen.h turns a TextScreen into that picture.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/machine_time.h"

namespace ironbars::platform {

inline constexpr uint32_t kTextColumns = 80;
inline constexpr uint32_t kTextRows = 25;
inline constexpr uint32_t kTextPageBytes = 2 * kTextColumns * kTextRows;  // 4,000
inline constexpr uint32_t kTextPageStride = 4096;                         // the BIOS's page length in mode 03h
inline constexpr uint32_t kTextPages = 8;
inline constexpr uint16_t kTextWindowSegment = 0xB800;
inline constexpr uint32_t kTextWindowBytes = kTextPages * kTextPageStride;  // 32 KiB
// Light grey on black: the attribute of the BIOS's blank cells.
inline constexpr uint8_t kTextBlankAttribute = 0x07;
inline constexpr uint8_t kTextBlinkBit = 0x80;

// The characters the teletype acts on instead of drawing them.
inline constexpr uint8_t kBell = 0x07;
inline constexpr uint8_t kBackspace = 0x08;
inline constexpr uint8_t kTab = 0x09;
inline constexpr uint8_t kLineFeed = 0x0A;
inline constexpr uint8_t kCarriageReturn = 0x0D;

struct TextCursor {
  uint8_t column = 0;
  uint8_t row = 0;
  // The scan lines of the cell it covers (CRTC registers 0Ah and 0Bh): the
  // BIOS's underline cursor, lines 13 and 14 of 16. None when start > end.
  uint8_t startLine = 13;
  uint8_t endLine = 14;
  friend constexpr bool operator==(const TextCursor&, const TextCursor&) = default;
};

// The text screen as the display showed it during one frame period.
struct TextScreen {
  uint64_t sequence = 0;  // text screens handed out so far, from 0
  MachineTime time = 0;
  // The frame's period counted from the mode set: the card's blink counter.
  uint64_t frame = 0;
  std::array<uint8_t, kTextPageBytes> cells{};  // page 0
  TextCursor cursor;
  bool blink = true;  // attribute bit 7 blinks (as the BIOS leaves it), else bright background
};

class TextMode {
 public:
  // The window is B8000h-BFFFFh of the machine's memory. The card starts as
  // the BIOS's mode set at power-on leaves it.
  explicit TextMode(std::span<uint8_t, kTextWindowBytes> window);

  // The BIOS's mode set to 03h: every cell of the window blank (20h with
  // attribute 07h) unless `mode` has bit 7 set, every page's cursor at (0,0),
  // the cursor's shape and blink as the BIOS sets them.
  void SetMode(uint8_t mode);

  // INT 10h function 09h: `count` copies of the character with its
  // attribute at `page`'s cursor and the cells after it, past the row's end
  // too (up to the window's end); the cursor does not move. Pages past the
  // eighth write nothing.
  void WriteCharacters(uint8_t character, uint8_t attribute, uint8_t page, uint16_t count);
  // INT 10h function 0Eh, on page 0: bell (nothing to see), backspace (left,
  // not past column 0, nothing erased), carriage return, line feed; any other
  // character is written keeping its cell's attribute and the cursor moves
  // on, to the next row after column 79. Passing row 24 scrolls the page up
  // a row; the new bottom row is blank in the attribute at the cursor.
  void Teletype(uint8_t character);
  // DOS's console output: a tab becomes blanks up to the next column that is
  // a multiple of 8; every other character goes to the teletype.
  void DosWrite(std::string_view text);

  // The cursor of page 0-7 (std::out_of_range past them).
  TextCursor Cursor(uint8_t page = 0) const;
  bool Blink() const { return blink_; }
  // Page 0, its cursor and the blink setting; the caller sets the time.
  TextScreen Screen() const;

 private:
  struct Position {
    uint8_t column = 0;
    uint8_t row = 0;
  };
  void LineFeed();
  void ScrollUp(uint8_t attribute);
  uint32_t CellOffset(uint8_t page, Position at) const;

  std::span<uint8_t, kTextWindowBytes> window_;
  std::array<Position, kTextPages> cursors_{};
  uint8_t cursorStartLine_ = 0;
  uint8_t cursorEndLine_ = 0;
  bool blink_ = true;
};

}  // namespace ironbars::platform
