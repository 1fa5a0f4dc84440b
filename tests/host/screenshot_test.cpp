/*
 * Saves screenshots to a temporary directory and reads them back as indexed PNGs. A graphics
 * picture gives two files, the raw 320x200 one and the 1600x1200 one a viewer sees; a text screen
 * gives one of 720x400. Both tests save twice with the same time stamp, so a name built from the
 * time alone would collide.
 */
#include "host/screenshot.h"

#include <gtest/gtest.h>

#include "host/png.h"

namespace ironbars::host {
namespace {

// A fresh directory of the test's own.
std::filesystem::path FreshDirectory(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() /
                   (name + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  // A run with the same seed gets the same name, so what an earlier one left is cleared first.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

TEST(SaveScreenshots, WritesTheRawPictureAndTheViewersUniquely) {
  const auto dir = FreshDirectory("ironbars-shots");
  platform::Picture picture;
  // 320 leaves 5 when divided by 7, so each row starts at another index than the one above, and a
  // slip by a row or a column shows.
  for (size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = static_cast<uint8_t>(i % 7);
  picture.dac[3 * 5] = 63;
  const auto when = std::chrono::system_clock::now();
  std::vector<std::filesystem::path> first, second;
  ASSERT_EQ(SaveScreenshots(picture, dir, when, first), "");
  ASSERT_EQ(SaveScreenshots(picture, dir, when, second), "") << "the same instant twice";
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_NE(first[0], second[0]) << "names never collide";
  EXPECT_EQ(first[1].filename().string(), first[0].stem().string() + "-1600x1200.png");
  EXPECT_EQ(ScreenshotNotice(first), "screenshots " + first[0].filename().string() + " and -1600x1200.png")
      << "the notice names both files";

  std::string error;
  const auto raw = ReadIndexedPng(first[0], error);
  const auto seen = ReadIndexedPng(first[1], error);
  ASSERT_TRUE(raw && seen) << error;
  EXPECT_EQ(raw->width, 320u);
  EXPECT_EQ(seen->width, 1600u);
  EXPECT_EQ(seen->height, 1200u);
  // A source pixel becomes a block 5 wide and 6 high, and the check reads the block's last pixel:
  // for (319, 199) that is column 1599 of row 1199, the picture's far corner.
  for (const auto& [x, y] : {std::pair<size_t, size_t>{0, 0}, {13, 7}, {319, 199}}) {
    EXPECT_EQ(seen->pixels[(6 * y + 5) * 1600 + 5 * x + 4], raw->pixels[y * 320 + x]) << x << "," << y;
  }
  EXPECT_EQ(seen->palette[3 * 5], 255);
  std::filesystem::remove_all(dir);
}

TEST(SaveScreenshots, ATextScreenIsTheCardsPictureUnderAFreeName) {
  const auto dir = FreshDirectory("ironbars-text-shots");
  platform::TextScreen screen;
  // Cells alternate character and attribute. The attribute 0x1E is colour 14, yellow, on colour 1,
  // blue, which is why entry 14 of the palette is checked below.
  screen.cells[0] = 'A';
  screen.cells[1] = 0x1E;
  const platform::TextPicture picture = platform::RenderTextScreen(screen);
  const auto when = std::chrono::system_clock::now();
  std::vector<std::filesystem::path> first, second;
  ASSERT_EQ(SaveTextScreenshot(picture, dir, when, first), "");
  ASSERT_EQ(SaveTextScreenshot(picture, dir, when, second), "");
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(first[0], second[0]);
  EXPECT_EQ(ScreenshotNotice(first), "screenshot " + first[0].filename().string());
  std::string error;
  const auto read = ReadIndexedPng(first[0], error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->width, 720u);
  EXPECT_EQ(read->height, 400u);
  // The file holds the rendered picture's indices unscaled.
  EXPECT_EQ(read->pixels, picture.pixels);
  EXPECT_EQ(read->palette[3 * 14], 255) << "yellow, bright red";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ironbars::host
