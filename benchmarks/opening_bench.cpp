// Speed of one opening-scene frame on a typical mid-scene picture, with a
// plain 64,000-byte copy measured in the same run for scale.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/pc.h"
#include "scenes/opening/camera.h"
#include "scenes/opening/opening_frame.h"

namespace {

using namespace ironbars;
using platform::kBlockBytes;

// The opening scene without the rest of the program: the camera ticks every
// second frame, as the frame clock makes it.
struct OpeningScene {
  OpeningScene() {
    pc.SetVideoMode(platform::kModeGraphics);
    std::fill(frameBytes.begin(), frameBytes.end(), uint8_t{1});
  }
  void Frame() {
    if (++frames % 2 == 0) {
      --clock.FrameCountdown;
      if (clock.TimelinePhase == runtime::kMiddleLinePhase) script.CameraPhase0();
      if (clock.TimelinePhase == runtime::kBottomLinePhase) script.CameraPhase1();
      if (clock.TimelinePhase == runtime::kTopLinePhase) script.CameraPhase2();
    }
    scenes::opening::TransformQuadCorners(camera, clock.TimelinePhase);
    opening.ComposeOpeningFrame(frame, work);
  }

  platform::VirtualClock virtualClock;
  platform::Pc pc{virtualClock};
  runtime::FrameClockState clock;
  scenes::opening::CameraState camera;
  raster::QuadCornerList quad{{{16, 528}, {2288, 528}, {2288, 1056}, {16, 1056}}};
  raster::EdgeTables tables;
  scenes::opening::CameraScript script{camera, clock, quad};
  scenes::opening::OpeningFrame opening{pc, clock, camera, quad, tables};
  std::vector<uint8_t> frameBytes = std::vector<uint8_t>(kBlockBytes);
  std::vector<uint8_t> workBytes = std::vector<uint8_t>(kBlockBytes);
  scenes::opening::Block frame{frameBytes.data(), kBlockBytes};
  scenes::opening::Block work{workBytes.data(), kBlockBytes};
  int frames = 0;
};

void BM_ComposeOpeningFrame(benchmark::State& state) {
  OpeningScene scene;
  // Frame 200: the middle line turned and drifting over a screen full of
  // trails. The benchmark then keeps composing with the camera held there.
  while (scene.frames < 200) scene.Frame();
  for (auto _ : state) {
    scene.opening.ComposeOpeningFrame(scene.frame, scene.work);
    benchmark::DoNotOptimize(scene.frameBytes.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComposeOpeningFrame)->Unit(benchmark::kMicrosecond);

// The steps without the copy to the screen and its pacing.
void BM_OpeningFrameSteps(benchmark::State& state) {
  OpeningScene scene;
  while (scene.frames < 200) scene.Frame();
  for (auto _ : state) {
    scenes::opening::MagnifyPicture(scene.frame, scene.work);
    scenes::opening::FilterPicture(scene.work, scene.frame);
    benchmark::DoNotOptimize(scene.frameBytes.data());
  }
}
BENCHMARK(BM_OpeningFrameSteps)->Unit(benchmark::kMicrosecond);

void BM_CopyPicture(benchmark::State& state) {
  std::vector<uint8_t> from(64'000, 7);
  std::vector<uint8_t> to(64'000);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 64'000);
}
BENCHMARK(BM_CopyPicture)->Unit(benchmark::kMicrosecond);

}  // namespace
