// The program's icon: the committed files are what the icon lines of
// assets/lettering.txt draw, and the SVG paints exactly the largest icon.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "host/asset_export.h"
#include "host/png.h"
#include "support/source_files.h"
#include "tools/lettering_gen.h"

namespace ironbars::tools {
namespace {

using ironbars::testing::ReadSource;

// 256 colours of three components each, expanded one by one from DAC values to the bytes that the
// PNG palette and the SVG fills are compared with.
std::array<uint8_t, 768> ClosingGreys() {
  const std::array<uint8_t, 768> dac = host::ClosingGreysDac();
  std::array<uint8_t, 768> rgb{};
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = host::ExpandDacComponent(dac[i]);
  return rgb;
}

// Draws afresh from the lettering source. A failure is reported in `error`, so the tests assert
// that it is empty before they use the icons.
DrawnIcons Drawn() { return DrawIcons(ReadSource("assets/lettering.txt")); }

TEST(Icon, IsDrawnAtEverySizeTheDesktopAsksFor) {
  const DrawnIcons drawn = Drawn();
  ASSERT_EQ(drawn.error, "");
  std::vector<int> sizes;
  for (const DrawnIcon& icon : drawn.icons) {
    sizes.push_back(icon.size);
    // Counts the pixels of index 0, the cut-out ones. At size 16 there are 256 pixels, so the
    // count must lie above 32 and below 128.
    size_t cut = 0;
    for (uint8_t p : icon.pixels) {
      EXPECT_TRUE(p == 0 || (p >= 9 && p <= 11)) << int{p};
      cut += p == 0 ? 1 : 0;
    }
    EXPECT_GT(cut, icon.pixels.size() / 8) << icon.size << ": the letters are cut through the plate";
    EXPECT_LT(cut, icon.pixels.size() / 2) << icon.size;
  }
  // The order matters too: the other tests take `icons.back()` as the largest icon.
  EXPECT_EQ(sizes, (std::vector<int>{16, 22, 24, 32, 48, 64, 128, 256}));
}

TEST(Icon, CommittedFilesAreUpToDateWithTheLettering) {
  const DrawnIcons drawn = Drawn();
  ASSERT_EQ(drawn.error, "");
  const std::string hint = "run: cmake --build build --target regenerate-assets";
  for (const DrawnIcon& icon : drawn.icons) {
    const std::string name = "packaging/icons/ironbars-" + std::to_string(icon.size) + ".png";
    std::string error;
    const auto png = host::ReadIndexedPng(std::string(IRONBARS_SOURCE_DIR) + "/" + name, error);
    ASSERT_TRUE(png) << name << ": " << error << "; " << hint;
    EXPECT_EQ(png->width, static_cast<uint32_t>(icon.size)) << name;
    EXPECT_EQ(png->height, static_cast<uint32_t>(icon.size)) << name;
    // Compares decoded pixels, not file bytes, so a PNG compressed differently still passes.
    EXPECT_EQ(png->pixels, icon.pixels) << name << "; " << hint;
    const std::array<uint8_t, 768> greys = ClosingGreys();
    // 36 bytes are the first 12 palette entries, which cover the indices 0 and 9 to 11 that the
    // icons may use.
    EXPECT_TRUE(std::equal(greys.begin(), greys.begin() + 36, png->palette.begin())) << name;
  }
  EXPECT_EQ(ReadSource("packaging/icons/ironbars.svg"), IconSvg(drawn.icons.back(), ClosingGreys())) << hint;
}

TEST(Icon, TheSvgsRectanglesPaintTheLargestIconOnceEach) {
  const DrawnIcons drawn = Drawn();
  ASSERT_EQ(drawn.error, "");
  const DrawnIcon& icon = drawn.icons.back();
  const std::array<uint8_t, 768> rgb = ClosingGreys();
  const std::string svg = IconSvg(icon, rgb);
  // -1 marks a pixel not yet painted; no fill can equal it, as a six-digit colour is never
  // negative.
  std::vector<int> painted(icon.pixels.size(), -1);
  // Matches only this attribute order and lower-case hex. A rectangle written otherwise is
  // skipped, and its pixels then show up as unpainted in the last loop.
  const std::regex rect(R"re(<rect x="(\d+)" y="(\d+)" width="(\d+)" height="(\d+)" fill="#([0-9a-f]{6})"/>)re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), rect); it != std::sregex_iterator(); ++it) {
    const int x0 = std::stoi((*it)[1]), y0 = std::stoi((*it)[2]), w = std::stoi((*it)[3]), h = std::stoi((*it)[4]);
    const int fill = std::stoi((*it)[5], nullptr, 16);
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) {
        // Has to come before the index is computed: an x past the right edge would otherwise land
        // in the next row.
        ASSERT_TRUE(x < icon.size && y < icon.size);
        const size_t at = static_cast<size_t>(y * icon.size + x);
        EXPECT_EQ(painted[at], -1) << x << "," << y << " painted twice";
        painted[at] = fill;
      }
    }
  }
  for (size_t at = 0; at < painted.size(); ++at) {
    const uint8_t p = icon.pixels[at];
    // Packs the colour as the SVG writes it, red highest: index 9 reads bytes 27, 28 and 29.
    // Cut-out pixels are held to this as well, so they too need a rectangle in the colour of index
    // 0.
    const int expected = rgb[p * 3u] << 16 | rgb[p * 3u + 1] << 8 | rgb[p * 3u + 2];
    // Stops at the first wrong pixel rather than reporting up to 65536 of them. The position
    // assumes the width of 256: 300 is pixel 44,1.
    ASSERT_EQ(painted[at], expected) << "pixel " << at % 256 << "," << at / 256;
  }
}

}  // namespace
}  // namespace ironbars::tools
