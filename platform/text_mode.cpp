#include "platform/text_mode.h"

#include <algorithm>

#include "platform/vga.h"

namespace ironbars::platform {

namespace {

constexpr uint8_t kBlank = 0x20;
constexpr uint8_t kLastColumn = kTextColumns - 1;
constexpr uint8_t kLastRow = kTextRows - 1;
constexpr uint32_t kRowBytes = 2 * kTextColumns;
// The mode 03h cursor of the VGA BIOS: its CGA-style shape 06h-07h in
// 8-line cells, scaled to the 16-line cells.
constexpr uint8_t kCursorStartLine = 13;
constexpr uint8_t kCursorEndLine = 14;
constexpr uint32_t kTabStop = 8;

}  // namespace

TextMode::TextMode(std::span<uint8_t, kTextWindowBytes> window) : window_(window) { SetMode(kModeText); }

void TextMode::SetMode(uint8_t mode) {
  if ((mode & kModeKeepMemoryBit) == 0) {
    for (uint32_t at = 0; at < kTextWindowBytes; at += 2) {
      window_[at] = kBlank;
      window_[at + 1] = kTextBlankAttribute;
    }
  }
  cursors_.fill({});
  cursorStartLine_ = kCursorStartLine;
  cursorEndLine_ = kCursorEndLine;
  blink_ = true;
}

uint32_t TextMode::CellOffset(uint8_t page, Position at) const {
  return page * kTextPageStride + (at.row * kTextColumns + at.column) * 2u;
}

void TextMode::WriteCharacters(uint8_t character, uint8_t attribute, uint8_t page, uint16_t count) {
  if (page >= kTextPages) return;
  const uint32_t start = CellOffset(page, cursors_[page]);
  const uint32_t end = std::min<uint32_t>(start + 2u * count, kTextWindowBytes);
  for (uint32_t at = start; at < end; at += 2) {
    window_[at] = character;
    window_[at + 1] = attribute;
  }
}

void TextMode::Teletype(uint8_t character) {
  Position& cursor = cursors_[0];
  switch (character) {
    case kBell:  // the speaker's beep; nothing on the screen
      return;
    case kBackspace:
      if (cursor.column > 0) --cursor.column;
      return;
    case kCarriageReturn:
      cursor.column = 0;
      return;
    case kLineFeed:
      LineFeed();
      return;
    default:
      break;
  }
  window_[CellOffset(0, cursor)] = character;
  if (cursor.column < kLastColumn) {
    ++cursor.column;
    return;
  }
  cursor.column = 0;
  LineFeed();
}

void TextMode::LineFeed() {
  Position& cursor = cursors_[0];
  if (cursor.row < kLastRow) {
    ++cursor.row;
    return;
  }
  // The BIOS fills the new row with the attribute it reads at the cursor.
  ScrollUp(window_[CellOffset(0, cursor) + 1]);
}

void TextMode::ScrollUp(uint8_t attribute) {
  const auto page = window_.first(kTextPageBytes);
  std::copy(page.begin() + kRowBytes, page.end(), page.begin());
  for (uint32_t at = kTextPageBytes - kRowBytes; at < kTextPageBytes; at += 2) {
    page[at] = kBlank;
    page[at + 1] = attribute;
  }
}

void TextMode::DosWrite(std::string_view text) {
  for (const char c : text) {
    const auto character = static_cast<uint8_t>(c);
    if (character != kTab) {
      Teletype(character);
      continue;
    }
    // DOS keeps a column count of its own; the cursor's column stands in for
    // it, the same modulo 8 for text written from a line's start (a row holds
    // ten tab stops).
    do {
      Teletype(kBlank);
    } while (cursors_[0].column % kTabStop != 0);
  }
}

TextCursor TextMode::Cursor(uint8_t page) const {
  const Position at = cursors_.at(page);
  return {at.column, at.row, cursorStartLine_, cursorEndLine_};
}

TextScreen TextMode::Screen() const {
  TextScreen screen;
  std::copy_n(window_.begin(), kTextPageBytes, screen.cells.begin());
  screen.cursor = Cursor(0);
  screen.blink = blink_;
  return screen;
}

}  // namespace ironbars::platform
