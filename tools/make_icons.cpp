// make_icons LETTERING OUTDIR: draws the program's icon from the icon lines
// of assets/lettering.txt into OUTDIR as ironbars-SIZE.png for each size
// (indexed, through the closing greys) and ironbars.svg, the largest as
// rectangles. Each file is written whole or not at all.
#include <fstream>
#include <iostream>
#include <sstream>

#include "host/asset_export.h"
#include "host/png.h"
#include "tools/lettering_gen.h"
#include "tools/whole_file.h"

int main(int argc, char** argv) {
  using namespace ironbars;
  if (argc != 3) {
    std::cerr << "usage: make_icons LETTERING OUTDIR\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "make_icons: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  const tools::DrawnIcons drawn = tools::DrawIcons(text.str());
  if (!drawn.error.empty()) {
    std::cerr << argv[1] << ": " << drawn.error << "\n";
    return 1;
  }
  const std::filesystem::path dir = argv[2];
  const std::array<uint8_t, 768> dac = host::ClosingGreysDac();
  std::array<uint8_t, 768> rgb{};
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = host::ExpandDacComponent(dac[i]);
  for (const tools::DrawnIcon& icon : drawn.icons) {
    const auto side = static_cast<uint32_t>(icon.size);
    const std::filesystem::path path = dir / ("ironbars-" + std::to_string(icon.size) + ".png");
    if (const std::string error = host::WriteIndexedPng(path, side, side, icon.pixels, dac); !error.empty()) {
      std::cerr << "make_icons: " << error << "\n";
      return 1;
    }
  }
  if (const std::string error = tools::WriteWholeFile(dir / "ironbars.svg", tools::IconSvg(drawn.icons.back(), rgb));
      !error.empty()) {
    std::cerr << "make_icons: " << error << "\n";
    return 1;
  }
  return 0;
}
