/*
 * Checks how a text page of character and attribute pairs becomes a 720 by 400 picture of palette
 * indices. A test puts one known cell in a blank page, renders it, cuts that cell out of the
 * picture and compares it with the same cell drawn here straight from the font. Blinking and the
 * cursor depend on the screen's frame number, so those tests set it by hand and render again. The
 * last test drives the cache through successive changes to one screen and compares its picture
 * with a fresh rendering after each step.
 */
#include "platform/text_screen.h"

#include <gtest/gtest.h>

#include <vector>

#include "assets/font.inc"

namespace ironbars::platform {
namespace {

// The cell at column c, row r starts at byte (r * columns + c) * 2, character first and attribute
// second; with 80 columns, cell (3, 2) is bytes 326 and 327. The cursor goes to the start of row
// 24, the bottom row, so that it cannot paint over the cells the tests look at.
TextScreen WithCell(uint32_t column, uint32_t row, uint8_t character, uint8_t attribute) {
  TextScreen screen;
  for (uint32_t at = 0; at < kTextPageBytes; at += 2) {
    screen.cells[at] = ' ';
    screen.cells[at + 1] = kTextBlankAttribute;
  }
  screen.cells[(row * kTextColumns + column) * 2] = character;
  screen.cells[(row * kTextColumns + column) * 2 + 1] = attribute;
  screen.cursor.column = 0;
  screen.cursor.row = 24;
  return screen;
}

// The 9x16 dots of one cell, as colours.
std::vector<uint8_t> Cell(const TextPicture& picture, uint32_t column, uint32_t row) {
  std::vector<uint8_t> dots;
  for (uint32_t y = 0; y < kCellHeight; ++y) {
    // Cell rows are 16 lines tall and columns 9 dots wide, so the top left dot of cell (3, 2) is
    // at 32 * 720 + 27 = 23,067.
    const auto line = picture.pixels.begin() + (row * kCellHeight + y) * kTextScreenWidth + column * kCellWidth;
    dots.insert(dots.end(), line, line + kCellWidth);
  }
  return dots;
}

// The cell as the font draws it, ninth column as given.
std::vector<uint8_t> Drawn(uint8_t character, uint8_t ink, uint8_t paper, bool ninthRepeatsEighth) {
  std::vector<uint8_t> dots;
  for (uint32_t y = 0; y < kCellHeight; ++y) {
    const uint8_t bits = assets::kTextFont[character * kFontGlyphBytes + y];
    // Bit 7 is the leftmost dot. The shift binds tighter than the mask, so this tests bit 7 - x.
    for (uint32_t x = 0; x < 8; ++x) dots.push_back((bits >> (7 - x) & 1) != 0 ? ink : paper);
    // The font holds eight dots a row. The ninth is either paper or a copy of bit 0, the eighth
    // dot.
    dots.push_back(ninthRepeatsEighth && (bits & 1) != 0 ? ink : paper);
  }
  return dots;
}

TEST(TextScreenPicture, IsTheFontsShapeInTheAttributesColoursWithAnEmptyNinthColumn) {
  // Attribute 0x1E is ink 0x0E from the low four bits on paper 0x01 from the high ones; bit 7 is
  // clear, so nothing blinks.
  const TextPicture picture = RenderTextScreen(WithCell(3, 2, 'A', 0x1E));
  ASSERT_EQ(picture.pixels.size(), 720u * 400u);
  EXPECT_EQ(Cell(picture, 3, 2), Drawn('A', 0x0E, 0x01, false));
  // The neighbour must keep the blank attribute's colours, grey on black, which shows that the
  // drawing stays inside its own cell.
  EXPECT_EQ(Cell(picture, 4, 2), Drawn(' ', 0x07, 0x00, false));
  // If the font's A were empty, the first comparison would pass without proving that any shape is
  // drawn.
  EXPECT_NE(Drawn('A', 1, 0, false), Drawn(' ', 1, 0, false)) << "the font draws A";
}

struct NinthColumnCase {
  const char* name;
  uint8_t character;
  bool repeats;
};

class NinthColumn : public ::testing::TestWithParam<NinthColumnCase> {};

TEST_P(NinthColumn, RepeatsTheEighthOnlyForTheLineDrawingCharacters) {
  const uint8_t c = GetParam().character;
  const TextPicture picture = RenderTextScreen(WithCell(10, 5, c, 0x0F));
  // A glyph with no ink in its eighth column looks the same whether or not the ninth repeats it,
  // so such a case would prove nothing.
  bool eighthInked = false;
  for (uint32_t y = 0; y < kCellHeight; ++y) eighthInked |= (assets::kTextFont[c * kFontGlyphBytes + y] & 1) != 0;
  ASSERT_TRUE(eighthInked) << "a case whose eighth column has ink";
  EXPECT_EQ(Cell(picture, 10, 5), Drawn(c, 0x0F, 0x00, GetParam().repeats));
}

// 0xC0 and 0xDF are the two ends of the repeating range. Each name becomes part of a test name, so
// it must be unique and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, NinthColumn,
                         ::testing::Values(NinthColumnCase{"horizontal_line_C4", 0xC4, true},
                                           NinthColumnCase{"first_line_drawing_C0", 0xC0, true},
                                           NinthColumnCase{"full_block_DB", 0xDB, true},
                                           NinthColumnCase{"last_line_drawing_DF", 0xDF, true},
                                           NinthColumnCase{"dark_shade_B2_before_them", 0xB2, false},
                                           NinthColumnCase{"capital_T", 'T', false},
                                           NinthColumnCase{"low_line", '_', false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(TextScreenPicture, PaletteIsTheSixteenColoursOfMode03h) {
  const Dac palette = TextPalette();
  // Components have six bits. Bits 2, 1 and 0 of the colour number add 0x2A to red, green and
  // blue, and bit 3 adds 0x15 to all three: colour 12 is 0x3F, 0x15, 0x15. Colour 6 is the
  // exception, its green halved to give brown.
  const std::array<std::array<uint8_t, 3>, 16> expected{{{0x00, 0x00, 0x00},
                                                         {0x00, 0x00, 0x2A},
                                                         {0x00, 0x2A, 0x00},
                                                         {0x00, 0x2A, 0x2A},
                                                         {0x2A, 0x00, 0x00},
                                                         {0x2A, 0x00, 0x2A},
                                                         {0x2A, 0x15, 0x00},  // brown
                                                         {0x2A, 0x2A, 0x2A},
                                                         {0x15, 0x15, 0x15},
                                                         {0x15, 0x15, 0x3F},
                                                         {0x15, 0x3F, 0x15},
                                                         {0x15, 0x3F, 0x3F},
                                                         {0x3F, 0x15, 0x15},
                                                         {0x3F, 0x15, 0x3F},
                                                         {0x3F, 0x3F, 0x15},
                                                         {0x3F, 0x3F, 0x3F}}};
  for (size_t i = 0; i < 16; ++i) {
    EXPECT_EQ((std::array<uint8_t, 3>{palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]}), expected[i])
        << "colour " << i;
  }
  // Sixteen colours of three bytes fill the first 48; the remaining entries must be black.
  for (size_t i = 48; i < palette.size(); ++i) ASSERT_EQ(palette[i], 0);
  EXPECT_EQ(RenderTextScreen(TextScreen{}).palette, palette);
}

TEST(TextScreenPicture, Bit7BlinksTheCharacterEvery16FramesOrBrightensTheBackground) {
  // While blinking is on, the background has just bits 4 to 6, so 0xC7 gives paper 4. With
  // blinking off, bit 7 joins it and the paper becomes 12.
  TextScreen screen = WithCell(0, 0, 'H', 0xC7);  // bit 7, background red, grey character
  const std::vector<uint8_t> shown = Drawn('H', 0x07, 0x04, false);
  const std::vector<uint8_t> hidden(kCellWidth * kCellHeight, 0x04);
  // The character shows while frame / 16 is even: 0 and 15 give 0, 32 gives 2, but 16 and 31 give
  // 1.
  for (uint64_t frame : {0u, 15u, 32u}) {
    screen.frame = frame;
    EXPECT_EQ(Cell(RenderTextScreen(screen), 0, 0), shown) << "frame " << frame;
  }
  for (uint64_t frame : {16u, 31u}) {
    screen.frame = frame;
    EXPECT_EQ(Cell(RenderTextScreen(screen), 0, 0), hidden) << "frame " << frame;
  }
  // The frame is still 31, in the hidden phase, so this also shows that the phase is ignored once
  // blinking is off.
  screen.blink = false;
  EXPECT_EQ(Cell(RenderTextScreen(screen), 0, 0), Drawn('H', 0x07, 0x0C, false)) << "bright red, never hidden";
}

TEST(TextScreenPicture, CursorCoversLines13And14InTheForegroundForEightFramesOfSixteen) {
  TextScreen screen = WithCell(5, 3, 'g', 0x2E);
  screen.cursor = TextCursor{5, 3, 13, 14};
  std::vector<uint8_t> withCursor = Drawn('g', 0x0E, 0x02, false);
  std::fill(withCursor.begin() + 13 * kCellWidth, withCursor.begin() + 15 * kCellWidth, 0x0E);
  for (uint64_t frame : {0u, 7u, 16u}) {
    screen.frame = frame;
    EXPECT_EQ(Cell(RenderTextScreen(screen), 5, 3), withCursor) << "frame " << frame;
  }
  for (uint64_t frame : {8u, 15u}) {
    screen.frame = frame;
    EXPECT_EQ(Cell(RenderTextScreen(screen), 5, 3), Drawn('g', 0x0E, 0x02, false)) << "frame " << frame;
  }
  screen.frame = 0;
  screen.cursor.startLine = 15;
  EXPECT_EQ(Cell(RenderTextScreen(screen), 5, 3), Drawn('g', 0x0E, 0x02, false)) << "start past the end: none";
}

// The cache must draw anew exactly when the picture can differ: a cell, the
// cursor, blink, or a blink phase; never for a frame that only counts on.
TEST(TextScreenPicture, CacheDrawsAgainOnlyWhenWhatItShowsChanged) {
  // The steps below build on one another: each changes the screen the previous one left, so their
  // order decides what counts as a change. After the blink phase step the frame stays at 16.
  TextScreen screen = WithCell(1, 1, 'x', 0x87);
  screen.cursor = TextCursor{2, 1, 13, 14};
  TextPictureCache cache;
  struct Step {
    const char* what;
    void (*change)(TextScreen&);
    bool drawn;
  };
  const Step steps[] = {
      {"the first screen", [](TextScreen&) {}, true},
      {"a frame in the same phases", [](TextScreen& s) { s.frame = 7; }, false},
      {"the cursor's phase", [](TextScreen& s) { s.frame = 8; }, true},
      {"the cursor's phase again", [](TextScreen& s) { s.frame = 15; }, false},
      {"the blink phase", [](TextScreen& s) { s.frame = 16; }, true},
      {"a cell", [](TextScreen& s) { s.cells[0] = 'y'; }, true},
      {"the time and sequence only", [](TextScreen& s) { s.time += 1000, ++s.sequence; }, false},
      {"the cursor's place", [](TextScreen& s) { s.cursor.column = 3; }, true},
      {"blink off", [](TextScreen& s) { s.blink = false; }, true},
  };
  for (const Step& step : steps) {
    step.change(screen);
    const TextPicture& picture = cache.Render(screen);
    EXPECT_EQ(cache.Changed(), step.drawn) << step.what;
    // A cache that skips a needed drawing would return a stale picture, so the pixels are compared
    // even on steps where nothing is drawn.
    EXPECT_EQ(picture.pixels, RenderTextScreen(screen).pixels) << step.what;
  }
}

}  // namespace
}  // namespace ironbars::platform
