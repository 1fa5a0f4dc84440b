/*
 * Runs the font generator on edited copies of the real font source and checks the bytes it writes
 * or the reason it refuses. Redraw swaps or removes one character's drawing and Drawing builds a
 * new one from a repeated row, so a case differs from valid input in one place. The committed font
 * is read in one check only, for a character the source leaves out.
 */
#include "assets/font.inc"

#include <gtest/gtest.h>

#include <string>

#include "support/source_files.h"
#include "tools/font_gen.h"

namespace ironbars::tools {
namespace {

using ironbars::testing::ReadSource;

std::string Valid() { return ReadSource("assets/font.txt"); }

// The source with the drawing of one character replaced.
std::string Redraw(std::string text, const std::string& header, const std::string& with) {
  // The newline in the search makes the header match up to its line end. A header that is not
  // found leaves `at` at npos, and replace then throws std::out_of_range instead of returning an
  // unedited text.
  const size_t at = text.find(header + "\n");
  size_t end = at;
  // Seventeen lines are the header and its 16 rows. `end` lands just after the last row's newline,
  // so `with` has to bring its own line ends, or be empty to remove the character.
  for (int line = 0; line < 17; ++line) end = text.find('\n', end) + 1;
  return text.replace(at, end - at, with);
}

// Gives the 16 rows a drawing needs, all alike; only the width and characters of `row` decide
// whether the drawing is valid.
std::string Drawing(const std::string& header, const std::string& row) {
  std::string text = header + "\n";
  for (int line = 0; line < 16; ++line) text += row + "\n";
  return text;
}

TEST(FontAsset, RowsAreTheDrawnDotsWithBit7Leftmost) {
  const GeneratedText generated = MakeFontSource(Redraw(Valid(), "glyph 41 A", Drawing("glyph 41 A", "#......#")));
  ASSERT_TRUE(generated.ok) << generated.output;
  // '#' in the first and last columns sets bits 7 and 0: 0x80 + 0x01 = 0x81, once for each of the
  // 16 rows.
  EXPECT_NE(generated.output.find("0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, "
                                  "0x81, 0x81, 0x81,  // 41 A\n"),
            std::string::npos);
  // The committed font: a character the source leaves out is blank.
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(assets::kTextFont[0x01 * 16 + i], 0);
}

struct MalformedCase {
  const char* name;
  std::string text;
  std::string error;
};

class MalformedFont : public ::testing::TestWithParam<MalformedCase> {};

// The message must start with a line number and contain the reason; which line it names is not
// checked.
TEST_P(MalformedFont, IsRejectedWithItsLineAndReason) {
  const GeneratedText generated = MakeFontSource(GetParam().text);
  EXPECT_FALSE(generated.ok);
  EXPECT_NE(generated.output.find(GetParam().error), std::string::npos) << generated.output;
  EXPECT_EQ(generated.output.rfind("line ", 0), 0u) << generated.output;
}

// printable_left_out passes an empty drawing, which removes 7E: that character must be drawn,
// while 01 may be left out and is blank. drawn_twice adds "glyph 41 again" beside "glyph 41 A", so
// the code alone makes the duplicate, not the words after it. short_row has 7 characters, and
// other_ink has the right 8 but one is neither '#' nor '.'.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedFont,
    ::testing::Values(
        MalformedCase{"printable_left_out", Redraw(Valid(), "glyph 7E tilde", ""), "character 7E is not drawn"},
        MalformedCase{"drawn_twice", Valid() + Drawing("glyph 41 again", "........"), "41 is drawn twice"},
        MalformedCase{"short_row", Redraw(Valid(), "glyph 42 B", Drawing("glyph 42 B", "#######")),
                      "16 rows of 8 characters"},
        MalformedCase{"other_ink", Redraw(Valid(), "glyph 43 C", Drawing("glyph 43 C", "#..X....")),
                      "16 rows of 8 characters"},
        MalformedCase{"too_few_rows", Valid() + "glyph F0\n########\n", "16 rows of 8 characters"},
        MalformedCase{"not_hex", Valid() + Drawing("glyph G1", "........"), "expected: glyph HEX"},
        MalformedCase{"three_digits", Valid() + Drawing("glyph 100", "........"), "expected: glyph HEX"},
        MalformedCase{"unknown_keyword", Valid() + "char 41\n", "expected: glyph HEX"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace ironbars::tools
