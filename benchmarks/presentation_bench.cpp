// Speed of whole offline runs: how much host time the presentation costs on
// the virtual clock, with and without taking every picture.
#include <benchmark/benchmark.h>

#include "platform/pc.h"
#include "program/intro.h"

namespace {

using namespace ironbars;

class CountingSink final : public platform::DisplaySink {
 public:
  void ScanOut(const platform::Picture& picture) override { checksum_ += picture.pixels[32'160] + picture.dac[3]; }
  uint64_t checksum() const { return checksum_; }

 private:
  uint64_t checksum_ = 0;
};

class CountingAudio final : public platform::AudioSink {
 public:
  void WriteFrames(std::span<const int16_t> interleaved) override { sum_ += interleaved[0]; }
  int64_t sum_ = 0;
};

void BM_WholePresentation(benchmark::State& state) {
  const bool takePictures = state.range(0) != 0;
  const bool withCard = state.range(1) != 0;
  for (auto _ : state) {
    platform::VirtualClock clock;
    CountingSink sink;
    CountingAudio audio;
    platform::Pc pc(clock, {}, takePictures ? &sink : nullptr);
    platform::SoundCard card;
    if (withCard) {
      card.SetAudioSink(&audio);
      pc.AttachSoundCard(card, 0x220);
    }
    program::Intro intro(pc);
    benchmark::DoNotOptimize(pc.Run([&intro] { intro.Main(); }));
    benchmark::DoNotOptimize(sink.checksum());
    state.counters["machine_s"] = static_cast<double>(pc.Now()) / platform::kPitInputHz;
  }
}
// Pictures taken or not; with the card (music synthesized, played and
// mixed) or without.
BENCHMARK(BM_WholePresentation)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->ArgNames({"pictures", "card"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
