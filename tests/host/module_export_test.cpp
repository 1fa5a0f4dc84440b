#include "host/module_export.h"

#include <gtest/gtest.h>

#include "audio/player/player_tables.h"

namespace ironbars::host {
namespace {

uint32_t Big16(const std::vector<uint8_t>& m, size_t at) { return uint32_t{m[at]} << 8 | m[at + 1]; }

TEST(BuildModule, HasTheStandardLayoutWithWordLengths) {
  const std::vector<uint8_t> m = BuildModule();
  ASSERT_EQ(m.size(), 1084u + 23u * 1024u + 92'206u);
  EXPECT_EQ(std::string(m.begin() + 1080, m.begin() + 1084), "M.K.");
  EXPECT_EQ(m[950], 30);
  EXPECT_EQ(m[951], 127);
  const auto record = [](size_t sample) { return 20 + (sample - 1) * 30; };
  // Sample 8: 6,114 bytes looping from 1,634 for 1,528.
  EXPECT_EQ(Big16(m, record(8) + 22), 3057u);
  EXPECT_EQ(Big16(m, record(8) + 26), 817u);
  EXPECT_EQ(Big16(m, record(8) + 28), 764u);
  EXPECT_EQ(m[record(8) + 25], 64);
  // Sample 1 does not loop: a loop of one word at 0.
  EXPECT_EQ(Big16(m, record(1) + 22), 1981u);
  EXPECT_EQ(Big16(m, record(1) + 26), 0u);
  EXPECT_EQ(Big16(m, record(1) + 28), 1u);
  EXPECT_EQ(m[record(9) + 25], 17) << "sample 9's default volume";
  EXPECT_EQ(Big16(m, record(19) + 22), 0u) << "samples 19-31 are empty";
}

TEST(BuildModule, ItsSamplesAreTheBytesThePlayerPlaysFromCardMemory) {
  const std::vector<uint8_t> memory = SynthesizedCardMemory();
  ASSERT_EQ(memory.size(), size_t{1} << 20);
  EXPECT_EQ(std::count(memory.begin() + 68'452, memory.end(), 0), (1 << 20) - 68'452) << "only the instruments";
  const std::vector<uint8_t> m = BuildModule();
  size_t at = 1084 + 23 * 1024;
  for (size_t s = 0; s < 18; ++s) {
    const size_t length = size_t{m[20 + s * 30 + 22]} << 9 | size_t{m[20 + s * 30 + 23]} << 1;
    const uint32_t start = audio::player::SampleLayouts[s].start;
    ASSERT_TRUE(std::equal(m.begin() + static_cast<std::ptrdiff_t>(at),
                           m.begin() + static_cast<std::ptrdiff_t>(at + length), memory.begin() + start))
        << "sample " << s + 1;
    at += length;
  }
  EXPECT_EQ(at, m.size());
}

}  // namespace
}  // namespace ironbars::host
