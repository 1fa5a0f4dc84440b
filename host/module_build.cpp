/*
 * Assembles the module file in memory in the order its readers expect: header, patterns, then
 * sample data. The header starts zeroed and is filled from the song's own header, with sample
 * lengths and loops converted from little-endian bytes to big-endian words. The sample data is cut
 * from the synthesized card memory, using the player's start addresses and the header's lengths.
 * Sample data carries no offsets, so it must follow the order of the records.
 */
#include "host/module_build.h"

#include <cstring>

#include "assets/module_layout.h"
#include "assets/song.h"
#include "audio/player/player_tables.h"
#include "audio/synth/synthesizer.h"

namespace ironbars::host {

namespace {

namespace layout = assets::module_layout;

// Only these samples get data appended, though every record in the header is filled.
constexpr size_t kPlayedSamples = 18;
constexpr uint8_t kRestartByte = 127;  // what trackers write when nothing restarts

// Keeps the low 16 bits: 0x1234 is stored as 0x12, 0x34. Both bytes must already exist in `out`.
void PutBig16(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  out[at] = static_cast<uint8_t>(value >> 8);
  out[at + 1] = static_cast<uint8_t>(value & 0xFF);
}

}  // namespace

std::vector<uint8_t> BuildModule() {
  const std::vector<uint8_t> memory = audio::synth::SynthesizedCardMemory();

  namespace record = layout::sample_record;
  const auto& h = assets::SongHeader;
  std::vector<uint8_t> out(layout::kHeaderBytes, 0);
  std::memcpy(out.data() + layout::kTitle, h.data() + layout::kTitle, layout::kTitleBytes);
  for (size_t sample = 1; sample <= layout::kSampleRecordCount; ++sample) {
    const size_t at = layout::SampleRecordAt(sample);
    std::memcpy(out.data() + at + record::kName, h.data() + at + record::kName, record::kNameBytes);
    const uint16_t length = layout::ReadLittle16(h, at + record::kLength);
    const uint16_t loopStart = layout::ReadLittle16(h, at + record::kLoopStart);
    const uint16_t loopLength = layout::ReadLittle16(h, at + record::kLoopLength);
    // Lengths and loops in words, high byte first; no loop is one word.
    PutBig16(out, at + record::kLength, length / 2u);
    // Finetune is a signed four-bit value in this format, so only the low nibble is kept: 0xFF
    // becomes 0x0F, which is -1.
    out[at + record::kFinetune] = h[at + record::kFinetune] & 0x0F;
    out[at + record::kVolume] = h[at + record::kVolume];
    // Two bytes are the one word that means no loop. Start 1000 and length 600 give 500 and 300;
    // length 2 gives 0 and 1, whatever the start.
    const bool loops = loopLength > 2;
    PutBig16(out, at + record::kLoopStart, loops ? loopStart / 2u : 0u);
    PutBig16(out, at + record::kLoopLength, loops ? loopLength / 2u : 1u);
  }
  out[layout::kSongLength] = h[layout::kSongLength];
  out[layout::kRestartPosition] = kRestartByte;
  std::memcpy(out.data() + layout::kOrderList, h.data() + layout::kOrderList, layout::kOrderEntries);
  std::memcpy(out.data() + layout::kSignature, layout::kSignatureText.data(), layout::kSignatureText.size());
  out.insert(out.end(), assets::PatternTable.begin(), assets::PatternTable.end());
  // Each sample as the player plays it: from its start in the card's memory,
  // the module's length.
  for (size_t i = 0; i < kPlayedSamples; ++i) {
    // Records count from 1, SampleLayouts from 0. The length here stays in bytes, unlike the
    // halved one in the header.
    const uint16_t length = layout::ReadLittle16(h, layout::SampleRecordAt(i + 1) + record::kLength);
    const uint32_t start = audio::player::SampleLayouts[i].start;
    out.insert(out.end(), memory.begin() + start, memory.begin() + start + length);
  }
  return out;
}

}  // namespace ironbars::host
