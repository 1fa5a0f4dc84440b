/*
 * Writes indexed pictures to disk and reads them back, checking that indices and palette survive
 * exactly and that a failed write leaves nothing behind. The fixture gives each file test a fresh
 * directory, which the checks for absent files depend on.
 */
#include "host/png.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/scratch_dir.h"

namespace ironbars::host {
namespace {

class PngFiles : public ScratchDir {
 protected:
  PngFiles() : ScratchDir("png") {}
};

TEST_F(PngFiles, IndicesAndSixBitPaletteReadBackExactly) {
  std::vector<uint8_t> pixels(320 * 200);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
  std::array<uint8_t, 768> dac{};
  // The remainder keeps each component within the DAC's six bits, so the shift further down can
  // recover it exactly.
  for (size_t i = 0; i < dac.size(); ++i) dac[i] = static_cast<uint8_t>(i % 64);
  dac[3 * 9] = dac[3 * 9 + 1] = dac[3 * 9 + 2] = 0;  // entry 9 duplicates entry 0: both stay
  ASSERT_EQ(WriteIndexedPng(dir / "p.png", 320, 200, pixels, dac), "");
  std::string error;
  const auto image = ReadIndexedPng(dir / "p.png", error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(image->width, 320u);
  EXPECT_EQ(image->height, 200u);
  EXPECT_EQ(image->pixels, pixels);
  for (size_t i = 0; i < dac.size(); ++i) {
    ASSERT_EQ(image->palette[i], ExpandDacComponent(dac[i])) << i;
    ASSERT_EQ(image->palette[i] >> 2, dac[i]) << "the 6-bit value is the top six bits";
  }
  // The .part name must be gone once the write has succeeded.
  EXPECT_FALSE(std::filesystem::exists(dir / "p.png.part"));
}

// Shifting left by two alone would turn 63 into 252 and 32 into 128. The expected 255 and 130 show
// that the low two bits are filled as well.
TEST(DacExpansion, MapsTheSixBitRangeOntoTheFullByte) {
  EXPECT_EQ(ExpandDacComponent(0), 0);
  EXPECT_EQ(ExpandDacComponent(63), 255);
  EXPECT_EQ(ExpandDacComponent(32), 130);
  EXPECT_EQ(ExpandDacComponent(0x7F), 255) << "only six bits count";
}

TEST_F(PngFiles, AFailedWriteLeavesNoFile) {
  std::vector<uint8_t> pixels(320 * 200);
  std::array<uint8_t, 768> dac{};
  const auto missing = dir / "no-such-dir" / "p.png";
  const std::string error = WriteIndexedPng(missing, 320, 200, pixels, dac);
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(missing));
  // 199 rows need 63,680 indices but the buffer holds 64,000, and the mismatch is refused with no
  // file left.
  EXPECT_NE(WriteIndexedPng(dir / "q.png", 320, 199, pixels, dac), "");
  EXPECT_FALSE(std::filesystem::exists(dir / "q.png"));
}

}  // namespace
}  // namespace ironbars::host
