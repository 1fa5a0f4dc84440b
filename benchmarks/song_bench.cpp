// The song alone: our card model and player rendering its first pass (what
// --song-wav does), against openmpt123 --render of the exported module, the
// same song and length, in one run. Compare their x_realtime counters.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/render/song_render.h"
#include "host/module_export.h"
#include "host/song_wav.h"

extern char** environ;

namespace {

using namespace ironbars;

class CountingSink final : public platform::AudioSink {
 public:
  void WriteFrames(std::span<const int16_t> interleaved) override {
    frames += interleaved.size() / 2;
    if (!interleaved.empty()) last = interleaved.back();
  }
  uint64_t frames = 0;
  int16_t last = 0;
};

void BM_SongWavFirstPass(benchmark::State& state) {
  const double seconds = host::SongFirstPassSeconds();
  const auto frames = static_cast<uint64_t>(std::llround(seconds * platform::kCardSampleRate));
  for (auto _ : state) {
    CountingSink sink;
    audio::RenderSong(frames, sink);
    benchmark::DoNotOptimize(sink.last);
  }
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SongWavFirstPass)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Openmpt123RenderFirstPass(benchmark::State& state) {
  char directory[] = "/tmp/ironbars-bench-XXXXXX";
  if (mkdtemp(directory) == nullptr) {
    state.SkipWithError("cannot make a temporary directory");
    return;
  }
  const std::filesystem::path module = std::filesystem::path(directory) / "song.mod";
  if (!host::ExportModule(module).empty()) {
    state.SkipWithError("cannot export the module");
    return;
  }
  // The song proper is the module's first sub-song: the same first pass.
  std::vector<std::string> args{"openmpt123", "--quiet",      "--render", "--force",      "--subsong",
                                "0",          "--samplerate", "44100",    module.string()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto _ : state) {
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, "openmpt123", nullptr, nullptr, argv.data(), environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("openmpt123 --render failed (is openmpt123 installed?)");
      break;
    }
  }
  state.counters["x_realtime"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * host::SongFirstPassSeconds(), benchmark::Counter::kIsRate);
  std::error_code ec;
  std::filesystem::remove_all(directory, ec);
}
// Wall time: the work is done in the child process, writing its WAV file.
BENCHMARK(BM_Openmpt123RenderFirstPass)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
