// Speed of whole offline runs: how much host time the presentation costs on
// the virtual clock, with and without taking every picture.
#include <benchmark/benchmark.h>

#include "platform/pc.h"
#include "runtime/intro.h"

namespace {

using namespace ironbars;

class CountingSink final : public platform::DisplaySink {
 public:
  void ScanOut(const platform::Picture& picture) override { checksum_ += picture.pixels[32'160] + picture.dac[3]; }
  uint64_t checksum() const { return checksum_; }

 private:
  uint64_t checksum_ = 0;
};

void BM_WholePresentation(benchmark::State& state) {
  const bool takePictures = state.range(0) != 0;
  for (auto _ : state) {
    platform::VirtualClock clock;
    CountingSink sink;
    platform::Pc pc(clock, {}, takePictures ? &sink : nullptr);
    runtime::Intro intro(pc);
    benchmark::DoNotOptimize(pc.Run([&intro] { intro.Main(); }));
    benchmark::DoNotOptimize(sink.checksum());
    state.counters["machine_s"] = static_cast<double>(pc.Now()) / platform::kPitInputHz;
  }
}
BENCHMARK(BM_WholePresentation)->Arg(0)->Arg(1)->ArgName("pictures")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
