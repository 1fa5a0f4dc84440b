#pragma once
// Turns the readable exit text (assets/exit_text.txt, one line per line,
// LF ends) into the C++ data the program prints at exit, after checking its
// form: a title line with one leading blank, a blank line, three credit
// lines whose colons stand in column 11, a blank line and two greeting lines
// indented by ten blanks; 267 characters with CR LF line ends.

#include <string>
#include <string_view>

namespace ironbars::tools {

struct GeneratedText {
  bool ok = false;
  std::string output;  // the C++ source when ok, else the error "line N: ..."
};

GeneratedText MakeExitTextSource(std::string_view text);

}  // namespace ironbars::tools
