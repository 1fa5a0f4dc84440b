// Speed of one model-scene frame (pose, project, draw and reset the depth
// buffer as the scene does, copy the picture) at three moments of the script: drawn in
// bands on threads as the scene draws them, and on one thread.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "assets/lettering_texture.h"
#include "platform/page_aligned.h"
#include "scenes/model/animation_script.h"
#include "scenes/model/face_pipeline.h"
#include "scenes/model/model_setup.h"
#include "scenes/model/projection.h"
#include "scenes/model/skeleton.h"

namespace {

using namespace ironbars;
using namespace ironbars::scenes::model;

void ModelFrame(benchmark::State& bench, size_t threads) {
  ModelState state;
  runtime::FrameClockState clock;
  clock.TimelinePhase = runtime::kModelScriptPhase;
  for (int64_t call = 0; call < bench.range(0); ++call) {
    --clock.FrameCountdown;
    StepModelScript(state, clock);
  }
  std::vector<uint8_t> texture(platform::kBlockBytes);
  BuildModelTexture(assets::LetteringTexture, std::span<uint8_t, platform::kBlockBytes>(texture));
  // The frame and the screen it is copied to start on pages, as the
  // machine's memories do, so that the copy is not one of those that run
  // many times slower for where the allocator happened to put them (see
  // platform/page_aligned.h).
  std::vector<uint8_t, platform::PageAlignedAllocator<uint8_t>> frame(platform::kBlockBytes, 1);
  std::vector<uint8_t> depth(raster::kDepthBufferBytes, 0xFF);
  std::vector<uint8_t, platform::PageAlignedAllocator<uint8_t>> screen(64'000);
  const ModelTargets targets{std::span<const uint8_t, platform::kBlockBytes>(texture),
                             std::span<uint8_t, platform::kBlockBytes>(frame),
                             std::span<uint8_t, raster::kDepthBufferBytes>(depth)};
  FaceHandOver handOver;
  raster::QuadCornerList quad{};
  raster::EdgeTables tables;
  BandedFaces faces(threads);
  for (auto _ : bench) {
    PoseFigure(state);
    ProjectVertices(state, static_cast<int16_t>(state.camera.CameraYaw >> 8),
                    static_cast<int16_t>(state.camera.CameraPitch >> 8));
    faces.Draw(state, handOver, quad, tables, targets, DepthAfter::kFar);
    std::memcpy(screen.data(), frame.data(), screen.size());
    benchmark::DoNotOptimize(screen.data());
  }
  bench.counters["threads"] = static_cast<double>(faces.Threads());
}
void BM_ModelFrame(benchmark::State& bench) { ModelFrame(bench, runtime::BandWorkers::DefaultThreads()); }
void BM_ModelFrameOneThread(benchmark::State& bench) { ModelFrame(bench, 1); }
// How the worst frame's time falls with the threads that draw its bands.
void BM_ModelFrameThreads(benchmark::State& bench) { ModelFrame(bench, static_cast<size_t>(bench.range(1))); }
// Call 1: looking down at the lower ground; 800: flying through the
// doorway; 1300: turned to the figure in the back room as it walks.
BENCHMARK(BM_ModelFrame)->Arg(1)->Arg(800)->Arg(1300)->ArgName("script_call")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModelFrameOneThread)->Arg(1)->Arg(800)->Arg(1300)->ArgName("script_call")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModelFrameThreads)
    ->ArgsProduct({{800}, {2, 4, 8}})
    ->ArgNames({"script_call", "threads"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
