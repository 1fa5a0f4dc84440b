#include "host/module_export.h"

#include <cstring>

#include "assets/song.h"
#include "audio/player/player_tables.h"
#include "audio/synth/synthesizer.h"
#include "host/output_set.h"
#include "host/session.h"
#include "host/signals.h"
#include "platform/clock.h"
#include "platform/pc.h"

namespace ironbars::host {

namespace {

constexpr size_t kRecords = 31;
constexpr size_t kRecordBytes = 30;
constexpr size_t kPlayedSamples = 18;
constexpr uint8_t kRestartByte = 127;  // what trackers write when nothing restarts

uint16_t Little16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void PutBig16(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  out[at] = static_cast<uint8_t>(value >> 8);
  out[at + 1] = static_cast<uint8_t>(value & 0xFF);
}

}  // namespace

std::vector<uint8_t> SynthesizedCardMemory() {
  platform::VirtualClock clock;
  platform::Pc pc(clock);  // no console: the synthesizer's spinner goes nowhere, the export prints nothing
  platform::SoundCard card;
  pc.AttachSoundCard(card, 0x220);
  uint16_t port = 0x220;
  uint32_t written = 0;
  audio::synth::Synthesizer synthesizer(pc, port, written);
  pc.Run([&] { synthesizer.SynthesizeInstruments(); });
  return {card.Memory().begin(), card.Memory().end()};
}

std::vector<uint8_t> BuildModule() {
  const std::vector<uint8_t> memory = SynthesizedCardMemory();

  const auto& h = assets::SongHeader;
  std::vector<uint8_t> out(1084, 0);
  std::memcpy(out.data(), h.data(), 20);  // title
  for (size_t i = 0; i < kRecords; ++i) {
    const size_t at = 20 + i * kRecordBytes;
    std::memcpy(out.data() + at, h.data() + at, 22);  // name
    const uint16_t length = Little16(&h[at + 22]);
    const uint16_t loopStart = Little16(&h[at + 26]);
    const uint16_t loopLength = Little16(&h[at + 28]);
    // Lengths and loops in words, high byte first; no loop is one word.
    PutBig16(out, at + 22, length / 2u);
    out[at + 24] = h[at + 24] & 0x0F;
    out[at + 25] = h[at + 25];
    const bool loops = loopLength > 2;
    PutBig16(out, at + 26, loops ? loopStart / 2u : 0u);
    PutBig16(out, at + 28, loops ? loopLength / 2u : 1u);
  }
  out[950] = h[950];
  out[951] = kRestartByte;
  std::memcpy(out.data() + 952, h.data() + 952, 128);
  std::memcpy(out.data() + 1080, "M.K.", 4);
  out.insert(out.end(), assets::PatternTable.begin(), assets::PatternTable.end());
  // Each sample as the player plays it: from its start in the card's memory,
  // the module's length.
  for (size_t i = 0; i < kPlayedSamples; ++i) {
    const uint16_t length = Little16(&h[20 + i * kRecordBytes + 22]);
    const uint32_t start = audio::player::SampleLayouts[i].start;
    out.insert(out.end(), memory.begin() + start, memory.begin() + start + length);
  }
  return out;
}

std::string ExportModule(const std::filesystem::path& path) { return WriteWholeFile(path, BuildModule()); }

int RunExportModule(const Options& options) {
  TemporaryFiles ours;
  ShutdownSignals signals(ours);  // the module cannot stop part-way: a signal removes it
  std::string error;
  std::unique_ptr<OutputSink> sink = OpenOutput(*options.exportModFile, ours, error);
  if (!sink) return OutputFailed(error);
  (void)sink->Write(BuildModule());  // a failure is kept for Complete
  OutputOutcome outcome;
  (void)outcome.Complete(*sink, "");
  return outcome.Status(0, 0);
}

}  // namespace ironbars::host
