// make_asset KIND SOURCE OUTPUT: turns one readable asset source into the
// C++ data committed beside it. KIND is exit-text, font, lettering, logo, noise or song. The
// output is written whole or not at all.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>

#include "tools/exit_text_gen.h"
#include "tools/font_gen.h"
#include "tools/lettering_gen.h"
#include "tools/noise_table_gen.h"
#include "tools/song_gen.h"
#include "tools/whole_file.h"

namespace {

constexpr std::string_view kUsage = "usage: make_asset exit-text|font|lettering|logo|noise|song SOURCE OUTPUT\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string_view kind = argv[1];
  ironbars::tools::GeneratedText (*make)(std::string_view) = nullptr;
  if (kind == "exit-text") make = ironbars::tools::MakeExitTextSource;
  if (kind == "font") make = ironbars::tools::MakeFontSource;
  if (kind == "lettering") make = ironbars::tools::MakeLetteringSource;
  if (kind == "noise") make = ironbars::tools::MakeNoiseTableSource;
  if (kind == "song") make = ironbars::tools::MakeSongSource;
  if (kind == "logo") make = ironbars::tools::MakeLogoSource;
  if (make == nullptr) {
    std::cerr << "make_asset: unknown kind '" << kind << "'\n" << kUsage;
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::cerr << "make_asset: cannot read " << argv[2] << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  const auto generated = make(text.str());
  if (!generated.ok) {
    std::cerr << argv[2] << ": " << generated.output << "\n";
    return 1;
  }
  if (const std::string error = ironbars::tools::WriteWholeFile(argv[3], generated.output); !error.empty()) {
    std::cerr << "make_asset: " << error << "\n";
    return 1;
  }
  return 0;
}
