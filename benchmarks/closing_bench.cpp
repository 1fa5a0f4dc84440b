// Speed of one melt pass of the closing scene, on the logo as it stands
// when the melt begins.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "assets/logo_picture.h"
#include "scenes/closing/closing_scene.h"

namespace {

using namespace ironbars::scenes::closing;
using ironbars::platform::kBlockBytes;

void BM_MeltPass(benchmark::State& state) {
  std::vector<uint8_t> screen(kBlockBytes, 0);
  std::copy(ironbars::assets::LogoPicture.begin(), ironbars::assets::LogoPicture.end(),
            screen.begin() + kLogoRow * ironbars::platform::kScreenWidth);
  std::vector<uint8_t> next(kBlockBytes, 0);
  for (auto _ : state) {
    MeltPass(std::span<const uint8_t, kBlockBytes>(screen), std::span<uint8_t, kBlockBytes>(next));
    std::copy(next.begin() + kMeltFirst, next.begin() + kMeltEnd, screen.begin() + kMeltFirst);
    benchmark::DoNotOptimize(screen.data());
  }
}
BENCHMARK(BM_MeltPass)->Unit(benchmark::kMicrosecond);

}  // namespace
