#pragma once
// The byte layout of a four-channel "M.K." module as the song holds it: the
// `SongHeader` (title, 31 sample records, song length, restart position,
// order list, signature) and the patterns back to back after it. The song
// asset, its generator, the player, the module export and their tests all
// read and write the song through these offsets.
//
// Inside the song asset a sample record's lengths and loop are byte counts
// stored low byte first; a module written for other players (the export)
// holds word counts stored high byte first at the same offsets.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace ironbars::assets::module_layout {

// --- SongHeader ----------------------------------------------------------
inline constexpr size_t kTitle = 0;
inline constexpr size_t kTitleBytes = 20;  // zero-padded text
inline constexpr size_t kSampleRecords = 20;
inline constexpr size_t kSampleRecordBytes = 30;
inline constexpr size_t kSampleRecordCount = 31;  // samples 1-31
inline constexpr size_t kSongLength = 950;        // order positions played
inline constexpr size_t kRestartPosition = 951;
inline constexpr size_t kOrderList = 952;
inline constexpr size_t kOrderEntries = 128;
inline constexpr size_t kSignature = 1080;
inline constexpr std::string_view kSignatureText = "M.K.";
inline constexpr size_t kHeaderBytes = 1084;

static_assert(kSampleRecords == kTitle + kTitleBytes);
static_assert(kSongLength == kSampleRecords + kSampleRecordCount * kSampleRecordBytes);
static_assert(kSignature == kOrderList + kOrderEntries);
static_assert(kHeaderBytes == kSignature + kSignatureText.size());

// --- SampleRecord: offsets from a record's first byte ----------------------
namespace sample_record {
inline constexpr size_t kName = 0;
inline constexpr size_t kNameBytes = 22;   // zero-padded text
inline constexpr size_t kLength = 22;      // 16-bit
inline constexpr size_t kFinetune = 24;    // 0-15, 8-15 standing for -8 to -1
inline constexpr size_t kVolume = 25;      // 0-64
inline constexpr size_t kLoopStart = 26;   // 16-bit
inline constexpr size_t kLoopLength = 28;  // 16-bit; 2 bytes (one word) is no loop
static_assert(kLoopLength + 2 == kSampleRecordBytes);
}  // namespace sample_record

// The header offset of sample `sample`'s record, sample 1-31.
constexpr size_t SampleRecordAt(size_t sample) { return kSampleRecords + (sample - 1) * kSampleRecordBytes; }

// --- Pattern: 64 rows of four four-byte cells --------------------------------
inline constexpr size_t kRowsPerPattern = 64;
inline constexpr size_t kChannels = 4;
inline constexpr size_t kCellBytes = 4;
inline constexpr size_t kRowBytes = kChannels * kCellBytes;
inline constexpr size_t kPatternBytes = kRowsPerPattern * kRowBytes;  // 1,024
// The song's `PatternTable`: patterns 0-22, in pattern-number order.
inline constexpr size_t kSongPatterns = 23;
inline constexpr size_t kPatternTableBytes = kSongPatterns * kPatternBytes;

// Where the cell of `row` and `channel` in `pattern` begins in the pattern
// data.
constexpr size_t CellAt(size_t pattern, size_t row, size_t channel) {
  return pattern * kPatternBytes + row * kRowBytes + channel * kCellBytes;
}

// One cell, b0-b3: the sample number's high nibble and the 12-bit period in
// b0-b1, the sample number's low nibble and the effect in b2, the parameter
// in b3.
struct PatternCell {
  uint8_t sample = 0;   // 0: none
  uint16_t period = 0;  // 0: no note
  uint8_t effect = 0;
  uint8_t parameter = 0;
  friend constexpr bool operator==(const PatternCell&, const PatternCell&) = default;
};

constexpr PatternCell DecodeCell(std::span<const uint8_t, kCellBytes> b) {
  return {static_cast<uint8_t>((b[0] & 0xF0u) | (b[2] >> 4)), static_cast<uint16_t>((b[0] & 0x0Fu) << 8 | b[1]),
          static_cast<uint8_t>(b[2] & 0x0Fu), b[3]};
}

// The period keeps its low 12 bits, the effect its low 4.
constexpr std::array<uint8_t, kCellBytes> EncodeCell(const PatternCell& cell) {
  return {static_cast<uint8_t>((cell.sample & 0xF0u) | ((cell.period >> 8) & 0x0Fu)),
          static_cast<uint8_t>(cell.period & 0xFFu),
          static_cast<uint8_t>((cell.sample & 0x0Fu) << 4 | (cell.effect & 0x0Fu)), cell.parameter};
}

// The cell of `row` and `channel` in `pattern` of pattern data; an empty
// cell where the data ends before it.
constexpr PatternCell ReadCell(std::span<const uint8_t> patterns, size_t pattern, size_t row, size_t channel) {
  const size_t at = CellAt(pattern, row, channel);
  if (at + kCellBytes > patterns.size()) return {};
  return DecodeCell(patterns.subspan(at).first<kCellBytes>());
}
constexpr void WriteCell(std::span<uint8_t> patterns, size_t pattern, size_t row, size_t channel,
                         const PatternCell& cell) {
  const std::array<uint8_t, kCellBytes> bytes = EncodeCell(cell);
  for (size_t i = 0; i < kCellBytes; ++i) patterns[CellAt(pattern, row, channel) + i] = bytes[i];
}

// The 16-bit fields of the song asset's records, low byte first.
constexpr uint16_t ReadLittle16(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
constexpr void WriteLittle16(std::span<uint8_t> bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<uint8_t>(value & 0xFFu);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace ironbars::assets::module_layout
