// Speed of the sound: synthesizing the instruments, and mixing one second of
// the card's output with all 14 voices playing.
#include <benchmark/benchmark.h>

#include "audio/synth/synthesizer.h"
#include "platform/clock.h"
#include "platform/pc.h"

namespace {

using namespace ironbars;

void BM_SynthesizeInstruments(benchmark::State& state) {
  for (auto _ : state) {
    // Building the private machine and card is inside the timed loop, so their set-up counts
    // towards the result along with the synthesis.
    const std::vector<uint8_t> memory = audio::synth::SynthesizedCardMemory();
    benchmark::DoNotOptimize(memory[audio::synth::kSynthesizedBytes - 1]);
  }
  // Items are synthesized bytes, so the reported item rate is bytes per second.
  state.SetItemsProcessed(state.iterations() * audio::synth::kSynthesizedBytes);
}
BENCHMARK(BM_SynthesizeInstruments)->Unit(benchmark::kMillisecond);

class CountingSink final : public platform::AudioSink {
 public:
  // One sample per call is enough to make the result depend on the mixer's output; the span must
  // not be empty.
  void WriteFrames(std::span<const int16_t> interleaved) override { sum_ += interleaved[0]; }
  int64_t sum_ = 0;
};

// Fourteen looping voices over the synthesized instruments at different
// pitches and pans.
void BM_MixOneSecondOf14Voices(benchmark::State& state) {
  platform::VirtualClock clock;
  platform::Pc pc(clock);
  platform::SoundCard card;
  CountingSink sink;
  card.SetAudioSink(&sink);
  pc.AttachSoundCard(card, 0x220);
  uint16_t port = 0x220;
  uint32_t written = 0;
  // The synthesizer keeps references to port and written, so both must outlive it.
  audio::synth::Synthesizer synth(pc, port, written);
  pc.Run([&] {
    synth.SynthesizeInstruments();
    using namespace platform;
    pc.Out8(0x220 + card_port::kMixControl, 0x09);
    // The register number must be selected before its data; a byte value goes to the high data
    // port, a word starts at the low one.
    const auto write8 = [&](uint8_t reg, uint8_t v) {
      pc.Out8(0x220 + card_port::kRegisterSelect, reg);
      pc.Out8(0x220 + card_port::kDataHigh, v);
    };
    const auto write16 = [&](uint8_t reg, uint16_t v) {
      pc.Out8(0x220 + card_port::kRegisterSelect, reg);
      pc.Out16(0x220 + card_port::kDataLow, v);
    };
    write8(card_reg::kReset, 7);
    write8(card_reg::kActiveVoices, 0xCD);
    for (uint8_t v = 0; v < 14; ++v) {
      pc.Out8(0x220 + card_port::kVoiceSelect, v);
      const uint32_t start = 4326;  // instrument 3, 8,000 bytes
      // Addresses are split into the bits above the low seven and those seven shifted up by 9:
      // 4326 = 33 * 128 + 102 gives 33 and 102 << 9 = 52,224.
      write16(card_reg::kLoopStartHigh, static_cast<uint16_t>(start >> 7));
      write16(card_reg::kLoopStartLow, static_cast<uint16_t>((start & 0x7F) << 9));
      write16(card_reg::kEndHigh, static_cast<uint16_t>((start + 7999) >> 7));
      write16(card_reg::kEndLow, static_cast<uint16_t>(((start + 7999) & 0x7F) << 9));
      write16(card_reg::kPositionHigh, static_cast<uint16_t>(start >> 7));
      write16(card_reg::kPositionLow, 0);
      // Steps from 96 for voice 0 to 928 for voice 13, so no two voices read memory at the same
      // pace.
      write16(card_reg::kFrequency, static_cast<uint16_t>(96 + 64 * v));
      write16(card_reg::kCurrentVolume, 0xE000);
      write8(card_reg::kPan, static_cast<uint8_t>(v));
      write8(card_reg::kVoiceControl, 8);
    }
  });
  // RunUntil takes an absolute time, so the deadline starts at the machine's present time and
  // grows; a fixed one would leave later iterations nothing to mix.
  platform::MachineTime t = pc.Now();
  for (auto _ : state) {
    t += platform::kPitInputHz;  // one second
    card.RunUntil(t);
    benchmark::DoNotOptimize(sink.sum_);
  }
  state.SetItemsProcessed(state.iterations() * platform::kCardSampleRate);
  // Each iteration mixes one second of sound, so iterations per second is the multiple of real
  // time: 50 in 0.25 s gives 200.
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixOneSecondOf14Voices)->Unit(benchmark::kMillisecond);

}  // namespace
