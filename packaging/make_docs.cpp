// make_docs man VERSION DATE OUTPUT | completion OUTPUT | readme: writes the
// man page or the bash completion script made from the option table (whole
// or not at all), or prints the README's two tables to paste into README.md.
#include <iostream>
#include <string>
#include <string_view>

#include "host/option_docs.h"
#include "tools/whole_file.h"

namespace {

constexpr std::string_view kUsage = "usage: make_docs man VERSION DATE OUTPUT | completion OUTPUT | readme\n";

int Write(const std::string& path, const std::string& text) {
  if (const std::string error = ironbars::tools::WriteWholeFile(path, text); !error.empty()) {
    std::cerr << "make_docs: " << error << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ironbars::host;
  const std::string_view kind = argc > 1 ? argv[1] : "";
  if (kind == "man" && argc == 5) return Write(argv[4], ManPage(argv[2], argv[3]));
  if (kind == "completion" && argc == 3) return Write(argv[2], BashCompletion());
  if (kind == "readme" && argc == 2) {
    std::cout << ReadmeOptionTable() << "\n" << ReadmeExitStatusTable();
    return 0;
  }
  std::cerr << kUsage;
  return 2;
}
