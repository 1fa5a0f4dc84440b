// make_exit_text SOURCE.txt OUTPUT.inc: checks the exit text's form and
// writes its C++ data. The output is written whole or not at all.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/exit_text_gen.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_exit_text SOURCE.txt OUTPUT.inc\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "make_exit_text: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  const auto generated = ironbars::tools::MakeExitTextSource(text.str());
  if (!generated.ok) {
    std::cerr << argv[1] << ": " << generated.output << "\n";
    return 1;
  }
  const std::string temporary = std::string(argv[2]) + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << generated.output;
    if (!out.flush()) {
      std::cerr << "make_exit_text: cannot write " << temporary << "\n";
      std::filesystem::remove(temporary);
      return 1;
    }
  }
  std::filesystem::rename(temporary, argv[2]);
  return 0;
}
