#pragma once
// Turns the readable exit text (assets/exit_text.txt, one line per line,
// LF ends) into the C++ data the program prints at exit, after checking its
// form: a title line with one leading blank, a blank line, three credit
// lines whose colons stand in column 11, a blank line and two greeting lines
// indented by ten blanks; 267 characters with CR LF line ends.

#include <string_view>

#include "tools/generated.h"

namespace ironbars::tools {

GeneratedText MakeExitTextSource(std::string_view text);

}  // namespace ironbars::tools
