/*
 * Checks the module file BuildModule assembles, first its header fields and then its sample data.
 * Lengths and loops are stored as big-endian counts of two-byte words. The samples follow the
 * header and patterns back to back, so the second test finds each one by adding up the lengths
 * read from the header, and compares it with the synthesized card memory at the start the player's
 * table gives.
 */
#include "host/module_export.h"

#include <gtest/gtest.h>

#include "assets/module_layout.h"
#include "audio/player/player_tables.h"
#include "audio/synth/synthesizer.h"

namespace ironbars::host {
namespace {

namespace layout = assets::module_layout;
namespace record = layout::sample_record;

// High byte first: 0x0B then 0xF1 gives 3057, the length in words of sample 8.
uint32_t Big16(const std::vector<uint8_t>& m, size_t at) { return uint32_t{m[at]} << 8 | m[at + 1]; }

TEST(BuildModule, HasTheStandardLayoutWithWordLengths) {
  const std::vector<uint8_t> m = BuildModule();
  ASSERT_EQ(m.size(), layout::kHeaderBytes + layout::kPatternTableBytes + 92'206u);
  EXPECT_EQ(std::string(m.begin() + layout::kSignature, m.begin() + layout::kHeaderBytes), "M.K.");
  EXPECT_EQ(m[layout::kSongLength], 30);
  EXPECT_EQ(m[layout::kRestartPosition], 127);
  const auto field = [](size_t sample, size_t offset) { return layout::SampleRecordAt(sample) + offset; };
  // Sample 8: 6,114 bytes looping from 1,634 for 1,528.
  EXPECT_EQ(Big16(m, field(8, record::kLength)), 3057u);
  EXPECT_EQ(Big16(m, field(8, record::kLoopStart)), 817u);
  EXPECT_EQ(Big16(m, field(8, record::kLoopLength)), 764u);
  EXPECT_EQ(m[field(8, record::kVolume)], 64);
  // Sample 1 does not loop: a loop of one word at 0.
  EXPECT_EQ(Big16(m, field(1, record::kLength)), 1981u);
  EXPECT_EQ(Big16(m, field(1, record::kLoopStart)), 0u);
  EXPECT_EQ(Big16(m, field(1, record::kLoopLength)), 1u);
  EXPECT_EQ(m[field(9, record::kVolume)], 17) << "sample 9's default volume";
  EXPECT_EQ(Big16(m, field(19, record::kLength)), 0u) << "samples 19-31 are empty";
}

TEST(BuildModule, ItsSamplesAreTheBytesThePlayerPlaysFromCardMemory) {
  const std::vector<uint8_t> memory = audio::synth::SynthesizedCardMemory();
  ASSERT_EQ(memory.size(), size_t{1} << 20);
  // The count of zeros equals the length of the tail only if every byte in it is 0.
  EXPECT_EQ(std::count(memory.begin() + 68'452, memory.end(), 0), (1 << 20) - 68'452) << "only the instruments";
  const std::vector<uint8_t> m = BuildModule();
  size_t at = layout::kHeaderBytes + layout::kPatternTableBytes;
  for (size_t s = 0; s < 18; ++s) {
    // Header records are numbered from 1 but the player's table from 0, hence s + 1 here and s
    // below; the factor 2 turns words into bytes.
    const size_t length = size_t{Big16(m, layout::SampleRecordAt(s + 1) + record::kLength)} * 2;
    const uint32_t start = audio::player::SampleLayouts[s].start;
    ASSERT_TRUE(std::equal(m.begin() + static_cast<std::ptrdiff_t>(at),
                           m.begin() + static_cast<std::ptrdiff_t>(at + length), memory.begin() + start))
        << "sample " << s + 1;
    at += length;
  }
  // The last sample ends exactly where the file does, with nothing after it.
  EXPECT_EQ(at, m.size());
}

}  // namespace
}  // namespace ironbars::host
