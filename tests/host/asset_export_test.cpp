/*
 * Exports the built-in pictures to a temporary directory, reads the PNG files back and compares
 * sizes, pixels and palette entries with the built-in data. A second test checks that a failed
 * export returns a message and lists no files.
 */
#include "host/asset_export.h"

#include <gtest/gtest.h>

#include "assets/lettering_texture.h"
#include "host/png.h"

namespace ironbars::host {
namespace {

TEST(ExportAssets, WritesEachBuiltInPictureThroughItsPalette) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("ironbars-assets-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  // A run with the same seed uses the same directory, so leftovers go first.
  std::filesystem::remove_all(dir);
  std::vector<std::filesystem::path> written;
  TemporaryFiles ours;
  ASSERT_EQ(ExportAssets(dir / "new", ours, written), "");
  EXPECT_EQ(ours.count(), 0u);
  ASSERT_EQ(written.size(), 3u);

  std::string error;
  const auto lettering = ReadIndexedPng(dir / "new" / "lettering.png", error);
  ASSERT_TRUE(lettering) << error;
  EXPECT_EQ(lettering->width, 256u);
  EXPECT_EQ(lettering->height, 256u);
  EXPECT_TRUE(std::equal(lettering->pixels.begin(), lettering->pixels.end(), assets::LetteringTexture.begin()));
  // The start-up palette: 200 white, 206 a dark grey (9 of 63).
  EXPECT_EQ(lettering->palette[3 * 200], 255);
  // Palettes hold three bytes an entry, so 3 * 206 is the red of entry 206.
  EXPECT_EQ(lettering->palette[3 * 206], ExpandDacComponent(9));

  const auto model = ReadIndexedPng(dir / "new" / "model-texture.png", error);
  ASSERT_TRUE(model) << error;
  // Row 40, column 159 and, below, row 103, column 222: opposite corners of a 64 x 64 piece of the
  // lettering.
  EXPECT_EQ(model->pixels[0], assets::LetteringTexture[40 * 256 + 159]);
  EXPECT_EQ(model->pixels[65'535], assets::LetteringTexture[103 * 256 + 222]);
  // The model palette: entry 73 is the brown (33, 21, 12).
  EXPECT_EQ(model->palette[3 * 73], ExpandDacComponent(33));
  EXPECT_EQ(model->palette[3 * 73 + 1], ExpandDacComponent(21));
  EXPECT_EQ(model->palette[3 * 73 + 2], ExpandDacComponent(12));

  const auto logo = ReadIndexedPng(dir / "new" / "logo.png", error);
  ASSERT_TRUE(logo) << error;
  EXPECT_EQ(logo->width, 320u);
  EXPECT_EQ(logo->height, 38u);
  // Entry 11 gives 63 - 4 * 11 = 19.
  EXPECT_EQ(logo->palette[3 * 11], ExpandDacComponent(19)) << "the closing greys: 63 - 4k";
  std::filesystem::remove_all(dir);
}

TEST(ExportAssets, ADirectoryThatCannotBeMadeIsAnError) {
  std::vector<std::filesystem::path> written;
  TemporaryFiles ours;
  // Linux lets nobody, root included, make directories in /proc.
  EXPECT_NE(ExportAssets("/proc/ironbars-no-such-place", ours, written), "");
  EXPECT_TRUE(written.empty());
}

}  // namespace
}  // namespace ironbars::host
