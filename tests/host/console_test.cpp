/*
 * Drives a StdoutConsole over a temporary file instead of a terminal and compares the exact text
 * it leaves there.
 */
#include "host/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace ironbars::host {
namespace {

std::string Contents(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string out;
  for (int c; (c = std::fgetc(f)) != EOF;) out += static_cast<char>(c);
  return out;
}

TEST(StdoutConsole, CrLfBecomesTheHostLineEndAndTheTextModeSetStartsAFreshLine) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  {
    StdoutConsole console(f);
    console.Write("Run for your life...");
    console.PutCharAtCursor('|', 1);  // not a terminal: left out
    // The text so far ends in mid-line, so this clear adds the \n seen before " Title".
    console.Clear();
    console.Write(" Title\r\n\r\n line\r\n");
    console.Clear();  // already at a line start: nothing added
    // A lone \r, with no \n after it, passes through unchanged.
    console.Write("a\rb");
  }
  EXPECT_EQ(Contents(f), "Run for your life...\n Title\n\n line\na\rb");
  std::fclose(f);
}

}  // namespace
}  // namespace ironbars::host
