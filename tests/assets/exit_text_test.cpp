/*
 * Holds the DOS exit text to three things: the committed include equals what the generator makes
 * from its source, the data has the line ends, closing '$' and columns wanted, and damaged copies
 * of the source are refused. The damaged copies are cut from the real source on disk, so editing
 * exit_text.txt changes their input too. GeneratedText carries the generated source when ok is set
 * and the error message when it is not.
 */
#include "assets/exit_text.inc"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/source_files.h"
#include "tools/exit_text_gen.h"

namespace ironbars::tools {
namespace {

using ironbars::testing::ReadSource;

TEST(ExitTextAsset, CommittedDataIsUpToDateWithItsSource) {
  const GeneratedText generated = MakeExitTextSource(ReadSource("assets/exit_text.txt"));
  // Stops on a refusal, so that an error message is not compared with the include.
  ASSERT_TRUE(generated.ok) << generated.output;
  EXPECT_EQ(generated.output, ReadSource("assets/exit_text.inc"))
      << "run: cmake --build build --target regenerate-assets";
}

TEST(ExitTextAsset, HasTheDosFormThePrinterExpects) {
  const std::string text(assets::kExitText);
  ASSERT_EQ(text.size(), 268u);
  // The DOS string print ends at the first '$', so the text can hold only this one; a '$' in the
  // source is refused below.
  EXPECT_EQ(text.back(), '$');
  EXPECT_EQ(text.substr(text.size() - 3), "\r\n$");
  std::vector<std::string> lines;
  // The bound leaves out the closing '$': after the last line end, at 265-266, `at` is 267 and the
  // loop stops, so no ninth line holding only '$' is added.
  for (size_t at = 0; at < text.size() - 1;) {
    const size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  // Has to stop on failure, because the checks below index up to lines[6].
  ASSERT_EQ(lines.size(), 8u);
  for (size_t i : {size_t{2}, size_t{3}, size_t{4}}) EXPECT_EQ(lines[i].find(':'), 11u) << lines[i];
  EXPECT_EQ(lines[6].find_first_not_of(' '), 10u);
}

struct MalformedCase {
  const char* name;
  std::string text;
  std::string error;
};

std::string Valid() { return ReadSource("assets/exit_text.txt"); }

std::string ReplaceLine(std::string text, size_t line, const std::string& with) {
  size_t at = 0;
  for (size_t i = 0; i < line; ++i) at = text.find('\n', at) + 1;
  const size_t end = text.find('\n', at);
  return text.replace(at, end - at, with);
}

class MalformedExitText : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedExitText, IsRejectedWithItsLineAndReason) {
  const GeneratedText generated = MakeExitTextSource(GetParam().text);
  EXPECT_FALSE(generated.ok);
  // rfind from position 0 can match only at the start, so the message must begin with the expected
  // line and reason.
  EXPECT_EQ(generated.output.rfind(GetParam().error, 0), 0u) << generated.output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedExitText,
    ::testing::Values(
        MalformedCase{"too_long", ReplaceLine(Valid(), 0, " Ironbars is a much longer title than before"),
                      "line 8: the text is"},
        MalformedCase{"colon_moved", ReplaceLine(Valid(), 2, "      Code: the Ironbars project!"),
                      "line 3: the first colon"},
        MalformedCase{"title_indent", ReplaceLine(Valid(), 0, "  Ironbars - a 1990s PC intro, rebuilt in C++20 fo"),
                      "line 1: the title"},
        MalformedCase{"dollar", ReplaceLine(Valid(), 6, "          Thanks for watching! The $ource is open"),
                      "line 7: '$'"},
        MalformedCase{"greeting_indent", ReplaceLine(Valid(), 7, "         (MIT licence): read it and change it!!"),
                      "line 8: a greeting"},
        MalformedCase{"seven_lines", Valid().substr(0, Valid().rfind('\n', Valid().size() - 2) + 1), "line 7:"},
        MalformedCase{"no_final_line_end", Valid().substr(0, Valid().size() - 1), "line 8: the last line"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace ironbars::tools
