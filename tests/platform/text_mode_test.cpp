/*
 * Checks the text mode by reading the raw window bytes it writes and the cursor it reports. Tests
 * print through DosWrite, Teletype or WriteCharacters, then look at cells through Card. Some write
 * into the window directly, which works because TextMode keeps its cells there and reads
 * attributes back from them. Cursors are held by TextMode, one for each page, and not in the
 * window.
 */
#include "platform/text_mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vga.h"

namespace ironbars::platform {
namespace {

// A text window of its own and the mode on it.
struct Card {
  // Must stay declared before text. Members are built in order, and TextMode's constructor blanks
  // the window it is given; built the other way round, the zeroing here would wipe those blanks.
  std::array<uint8_t, kTextWindowBytes> window{};
  TextMode text{window};

  // A cell is two bytes, the character at the even offset and its attribute right after it.
  uint8_t Character(uint32_t column, uint32_t row, uint32_t page = 0) const {
    return window[page * kTextPageStride + (row * kTextColumns + column) * 2];
  }
  uint8_t Attribute(uint32_t column, uint32_t row, uint32_t page = 0) const {
    return window[page * kTextPageStride + (row * kTextColumns + column) * 2 + 1];
  }
  // A row's characters without the blanks at its end.
  std::string Row(uint32_t row) const {
    std::string line;
    for (uint32_t column = 0; column < kTextColumns; ++column) line += static_cast<char>(Character(column, row));
    // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is
    // the empty string.
    return line.substr(0, line.find_last_not_of(' ') + 1);
  }
};

struct PrintCase {
  const char* name;
  std::string text;
  std::vector<std::string> rows;  // rows 0.. as they read afterwards
  uint8_t column;
  uint8_t row;
};

class DosPrinting : public ::testing::TestWithParam<PrintCase> {};

TEST_P(DosPrinting, PutsTheCharactersWhereDosDoes) {
  Card card;
  card.text.DosWrite(GetParam().text);
  for (uint32_t row = 0; row < kTextRows; ++row) {
    // Rows the case does not list must be blank, so a stray character or an unwanted scroll fails
    // too.
    const std::string expected = row < GetParam().rows.size() ? GetParam().rows[row] : "";
    EXPECT_EQ(card.Row(row), expected) << "row " << row;
    for (uint32_t column = 0; column < kTextColumns; ++column) {
      ASSERT_EQ(card.Attribute(column, row), kTextBlankAttribute) << "the teletype keeps the cells' attribute";
    }
  }
  EXPECT_EQ(card.text.Cursor().column, GetParam().column);
  EXPECT_EQ(card.text.Cursor().row, GetParam().row);
}

// The tab case: "ab" ends at column 2 and the tab fills to 8, where c goes; the next two tabs
// reach 16 and 24, so d lands at 24 and the cursor at 25. In the full row case the 80th character
// already wraps the cursor to row 1, so the line feed moves it on to row 2 and row 1 stays blank.
INSTANTIATE_TEST_SUITE_P(
    Cases, DosPrinting,
    ::testing::Values(
        PrintCase{"cr_lf_starts_the_next_row", "ab\r\ncd", {"ab", "cd"}, 2, 1},
        PrintCase{"line_feed_alone_keeps_the_column", "ab\ncd", {"ab", "  cd"}, 4, 1},
        PrintCase{"carriage_return_goes_back_over_the_row", "abc\rX", {"Xbc"}, 1, 0},
        PrintCase{"backspace_moves_left_and_erases_nothing", "abc\b\bX", {"aXc"}, 2, 0},
        PrintCase{"backspace_stops_at_column_0", "\b\bA", {"A"}, 1, 0},
        PrintCase{"bell_neither_moves_nor_writes", "a\ab", {"ab"}, 2, 0},
        PrintCase{"tab_fills_blanks_to_the_next_multiple_of_8", "ab\tc\t\td", {"ab      c               d"}, 25, 0},
        PrintCase{"a_line_of_85_wraps_after_column_79",
                  std::string(80, 'x') + "yyyyy",
                  {std::string(80, 'x'), "yyyyy"},
                  5,
                  1},
        PrintCase{"a_full_row_then_cr_lf_leaves_a_blank_row",
                  std::string(80, 'x') + "\r\nz",
                  {std::string(80, 'x'), "", "z"},
                  1,
                  2},
        PrintCase{
            "other_control_characters_are_drawn", std::string("\x01\x1B", 2), {std::string("\x01\x1B", 2)}, 2, 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(TextModeScrolling, PassingRow24ScrollsUpAndTheNewRowTakesTheAttributeAtTheCursor) {
  Card card;
  // Each line end moves down one row, so 24 of them take the cursor from row 0 to row 24, the last
  // one.
  for (int line = 0; line < 24; ++line) card.text.DosWrite("line " + std::to_string(line) + "\r\n");
  card.text.DosWrite("last");
  EXPECT_EQ(card.Row(0), "line 0") << "24 line ends do not scroll yet";
  // Column 4 is where "last" left the cursor, and a bare line feed keeps the column. The value
  // differs from the blank attribute, so the new row shows where its colour came from.
  card.window[(24 * kTextColumns + 4) * 2 + 1] = 0x1E;  // the cell under the cursor
  card.text.DosWrite("\n");
  EXPECT_EQ(card.Row(0), "line 1");
  EXPECT_EQ(card.Row(22), "line 23");
  EXPECT_EQ(card.Row(23), "last");
  EXPECT_EQ(card.Row(24), "");
  for (uint32_t column = 0; column < kTextColumns; ++column) ASSERT_EQ(card.Attribute(column, 24), 0x1E);
  EXPECT_EQ(card.text.Cursor(), (TextCursor{4, 24, 13, 14}));
  EXPECT_EQ(card.Character(0, 0, 1), ' ') << "only the shown page scrolls";

  // The last cell of the screen: the cursor wraps and the page scrolls again.
  card.text.DosWrite("\r" + std::string(80, 'w'));
  // The carriage return makes the 80 characters fill row 24 from column 0. The wrap after column
  // 79 then scrolls once, moving "last" from row 23 to 22 and the new text to 23.
  EXPECT_EQ(card.Row(22), "last");
  EXPECT_EQ(card.Row(23), std::string(80, 'w'));
  EXPECT_EQ(card.text.Cursor().column, 0);
  EXPECT_EQ(card.text.Cursor().row, 24);
}

TEST(TextModeTeletype, KeepsTheAttributeOfTheCellItWrites) {
  Card card;
  card.window[1] = 0x4F;
  card.text.Teletype('x');
  EXPECT_EQ(card.Character(0, 0), 'x');
  EXPECT_EQ(card.Attribute(0, 0), 0x4F);
}

TEST(TextModeCharacters, CopiesRunFromThePagesCursorPastTheRowsEndAndTheCursorStays) {
  Card card;
  // Leaves the cursor at column 78, so five copies take the last two cells of row 0 and the first
  // three of row 1.
  card.text.DosWrite(std::string(78, '.'));
  card.text.WriteCharacters('#', 0x1E, 0, 5);
  for (auto [column, row] : {std::pair{78u, 0u}, {79u, 0u}, {0u, 1u}, {1u, 1u}, {2u, 1u}}) {
    EXPECT_EQ(card.Character(column, row), '#') << column << "," << row;
    EXPECT_EQ(card.Attribute(column, row), 0x1E);
  }
  EXPECT_EQ(card.Character(3, 1), ' ');
  EXPECT_EQ(card.text.Cursor().column, 78);
  EXPECT_EQ(card.text.Cursor().row, 0);

  // Another page: its own cursor, still at (0,0); the copies end with the
  // window; there is no ninth page.
  card.text.WriteCharacters('p', 0x70, 3, 2);
  EXPECT_EQ(card.Character(0, 0, 3), 'p');
  EXPECT_EQ(card.Character(1, 0, 3), 'p');
  EXPECT_EQ(card.Character(2, 0, 3), ' ');
  card.text.WriteCharacters('z', 0x07, 7, 60'000);
  // The window's last two bytes are its last cell, so the character is at the first of them.
  EXPECT_EQ(card.window[kTextWindowBytes - 2], 'z');
  // A copy of the whole array, so a write to any page would show in the comparison.
  const auto before = card.window;
  card.text.WriteCharacters('q', 0x07, 8, 1);
  EXPECT_EQ(card.window, before);
}

TEST(TextModeSet, BlanksTheWindowUnlessBit7IsSetAndPutsEveryCursorHome) {
  Card card;
  card.text.DosWrite("hello\r\n\r\n  x");
  // The attribute of the window's very last cell, far from the printed text: the loop below finds
  // it reset only if the blanking reaches the end of the last page.
  card.window[kTextWindowBytes - 1] = 0x4E;
  card.text.SetMode(kModeText | kModeKeepMemoryBit);
  EXPECT_EQ(card.Row(0), "hello");
  EXPECT_EQ(card.text.Cursor(), (TextCursor{0, 0, 13, 14}));

  // The first mode set sent the cursor home, so it is moved away again to give the second one
  // something to reset.
  card.text.DosWrite("\r\n\r\n  x");
  card.text.SetMode(kModeText);
  for (uint32_t at = 0; at < kTextWindowBytes; at += 2) {
    ASSERT_EQ(card.window[at], ' ') << at;
    ASSERT_EQ(card.window[at + 1], kTextBlankAttribute) << at;
  }
  EXPECT_EQ(card.text.Cursor(), (TextCursor{0, 0, 13, 14}));
  EXPECT_TRUE(card.text.Blink());
  // Pages run from 0 to 7. Asking for the cursor of page 8 throws, while WriteCharacters to that
  // page just does nothing.
  EXPECT_THROW(card.text.Cursor(8), std::out_of_range);
}

TEST(TextModeScreen, IsPageZeroWithItsCursorAndBlink) {
  Card card;
  card.text.DosWrite("ok\r\n!");
  card.window[kTextPageStride] = 'n';  // page 1 is not shown
  const TextScreen screen = card.text.Screen();
  EXPECT_TRUE(std::equal(screen.cells.begin(), screen.cells.end(), card.window.begin()));
  EXPECT_EQ(screen.cursor, (TextCursor{1, 1, 13, 14}));
  EXPECT_TRUE(screen.blink);
}

}  // namespace
}  // namespace ironbars::platform
