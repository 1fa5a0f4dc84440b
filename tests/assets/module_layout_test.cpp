// The module layout against the song it describes, and the cell's bit
// packing both ways.
#include "assets/module_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "assets/song.h"

namespace ironbars::assets::module_layout {
namespace {

// Reads a fixed-width text field padded with zeros. strnlen stops at the first zero or after
// `bytes`, so a name that fills its field needs no terminator.
std::string Text(size_t at, size_t bytes) {
  const auto* first = reinterpret_cast<const char*>(&SongHeader[at]);
  return {first, ::strnlen(first, bytes)};
}

TEST(ModuleLayout, FindsTheSongsHeaderFields) {
  EXPECT_EQ(Text(kTitle, kTitleBytes), "behind bars");
  // Runs to the end of SongHeader, so the signature must also be the header's last field.
  EXPECT_EQ(std::string(SongHeader.begin() + kSignature, SongHeader.end()), kSignatureText);
  EXPECT_EQ(SongHeader[kSongLength], 30);
  EXPECT_EQ(SongHeader[kRestartPosition], 0);
  // Only the 30 positions in use. They repeat some patterns, and name each one from 0 to 22 at
  // least once.
  const std::vector<uint8_t> orders(SongHeader.begin() + kOrderList, SongHeader.begin() + kOrderList + 30);
  EXPECT_EQ(orders, (std::vector<uint8_t>{0,  5,  0,  1,  2,  6,  2,  7,  8,  8,  4,  4,  3,  10, 9,
                                          11, 12, 13, 14, 15, 16, 16, 17, 17, 18, 18, 22, 19, 20, 21}));
  // The unused positions reach up to the signature, so this also ties the end of the order list to
  // kSignature.
  EXPECT_TRUE(std::all_of(SongHeader.begin() + kOrderList + 30, SongHeader.begin() + kSignature, [](uint8_t b) {
    return b == 0;
  })) << "positions 30-127";
}

TEST(ModuleLayout, FindsEachSampleRecordsFields) {
  namespace record = sample_record;
  // Samples are numbered from 1. Reading records 1, 8, 9 and 18 checks both where the records
  // start and how far apart they are.
  const size_t eight = SampleRecordAt(8);
  EXPECT_EQ(ReadLittle16(SongHeader, eight + record::kLength), 6114);
  EXPECT_EQ(ReadLittle16(SongHeader, eight + record::kLoopStart), 1634);
  // The loop ends at 1634 + 1528 = 3162, inside the sample's length of 6114.
  EXPECT_EQ(ReadLittle16(SongHeader, eight + record::kLoopLength), 1528);
  EXPECT_EQ(SongHeader[eight + record::kVolume], 64);
  EXPECT_EQ(SongHeader[SampleRecordAt(9) + record::kVolume], 17);
  EXPECT_EQ(ReadLittle16(SongHeader, SampleRecordAt(1) + record::kLength), 3962);
  EXPECT_EQ(ReadLittle16(SongHeader, SampleRecordAt(18) + record::kLength), 8000);
  EXPECT_FALSE(Text(SampleRecordAt(18) + record::kName, record::kNameBytes).empty());
  // The range ends at kSongLength, so the last record must run right up to that field.
  EXPECT_TRUE(std::all_of(SongHeader.begin() + SampleRecordAt(19), SongHeader.begin() + kSongLength, [](uint8_t b) {
    return b == 0;
  })) << "records 19-31 are empty";
}

struct CellCase {
  const char* name;
  std::array<uint8_t, kCellBytes> bytes;
  PatternCell cell;
};

class PatternCellPacking : public ::testing::TestWithParam<CellCase> {};

// Checks each direction against written-out values, not as a round trip, so matching mistakes in
// the two functions cannot cancel out.
TEST_P(PatternCellPacking, DecodesAndEncodesBothWays) {
  EXPECT_EQ(DecodeCell(GetParam().bytes), GetParam().cell);
  EXPECT_EQ(EncodeCell(GetParam().cell), GetParam().bytes);
}

// The sample number is split: its high nibble sits in the top of byte 0 and its low nibble in the
// top of byte 2. In {0x01, 0xAC, 0x3C, 0x40} the nibbles 0 and 3 give sample 3, 0x1AC gives period
// 428, and the effect is 0xC with 0x40.
INSTANTIATE_TEST_SUITE_P(Cells, PatternCellPacking,
                         ::testing::Values(CellCase{"Empty", {0, 0, 0, 0}, {0, 0, 0, 0}},
                                           CellCase{"LowSampleAndNote", {0x01, 0xAC, 0x3C, 0x40}, {3, 428, 0xC, 0x40}},
                                           CellCase{
                                               "HighSampleNibble", {0x1F, 0xFF, 0xFF, 0xFF}, {31, 0xFFF, 0xF, 0xFF}},
                                           CellCase{"EffectAlone", {0x00, 0x00, 0x0B, 0x08}, {0, 0, 0xB, 8}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(PatternCell, EncodingKeepsTheFieldsToTheirWidths) {
  // The period keeps 12 bits, 0x234, and the effect 4, 0xF. Unmasked, the extra bits would land in
  // the two sample nibbles, and the cell would read back as sample 17 instead of 0.
  EXPECT_EQ(EncodeCell({0, 0x1234, 0x1F, 0}), (std::array<uint8_t, kCellBytes>{0x02, 0x34, 0x0F, 0}));
}

TEST(PatternCell, IsWrittenAndReadAtItsPatternRowAndChannel) {
  std::vector<uint8_t> patterns(2 * kPatternBytes, 0);
  // The highest pattern, row and channel that fit, so a wrong stride misses the buffer's last four
  // bytes. 1712 is 0x6B0, which with sample 0x1F packs to 16 B0 and, with effect 0xC, FC.
  WriteCell(patterns, 1, kRowsPerPattern - 1, kChannels - 1, {0x1F, 1712, 0xC, 0x40});
  EXPECT_EQ(std::vector<uint8_t>(patterns.end() - kCellBytes, patterns.end()),
            (std::vector<uint8_t>{0x16, 0xB0, 0xFC, 0x40}))
      << "the last cell of the second pattern";
  EXPECT_EQ(ReadCell(patterns, 1, kRowsPerPattern - 1, kChannels - 1), (PatternCell{0x1F, 1712, 0xC, 0x40}));
  // The buffer holds patterns 0 and 1, so pattern 2 starts exactly at its end.
  EXPECT_EQ(ReadCell(patterns, 2, 0, 0), PatternCell{}) << "past the data: an empty cell";
}

}  // namespace
}  // namespace ironbars::assets::module_layout
