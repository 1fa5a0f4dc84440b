// The fixed running order of the presentation.
#include "program/intro.h"

namespace ironbars::program {

namespace {
// The opening quad's corners in 1/16 texel before the camera moves it.
constexpr raster::QuadCornerList kInitialQuadCorners{{
    {0x010, 0x210},  // top-left
    {0x8F0, 0x210},  // top-right
    {0x8F0, 0x420},  // bottom-right
    {0x010, 0x420},  // bottom-left
}};
}  // namespace

void Intro::RunSceneSequence() {
  sequence.QuadCorners = kInitialQuadCorners;

  // Opening scene.
  while (true) {
    scenes::opening::TransformQuadCorners(camera, frameClock.state.TimelinePhase);
    openingFrame.ComposeOpeningFrame(FrameBuffer(), WorkBuffer());
    runtime::WaitForRetrace(pc_);
    if (frameClock.state.FrameCountdown <= 0) break;
    // Tested only after the countdown: in the frame in which the countdown
    // runs out, Esc is not acted on.
    if (EscPressed()) return;
  }

  // Interlude: the picture keeps dissolving under the last frame's corners,
  // without new noise once the countdown is negative; no key is read.
  for (int frame = 0; frame < kInterludeFrames; ++frame) {
    openingFrame.ComposeOpeningFrame(FrameBuffer(), WorkBuffer());
    runtime::WaitForRetrace(pc_);
  }

  // The next tick hands the timeline from the opening camera's last line
  // (runtime::kTopLinePhase) to the model scene's script (runtime::kModelScriptPhase).
  frameClock.state.ModelSceneStarted = 1;
  if (modelScene.RunModelScene({WorkBuffer(), FrameBuffer(), DepthBuffer()}) == scenes::model::kEndedByEsc) return;
  // No key is read from here on: the presentation runs to its end.
  closingScene.RunClosingScene(WorkBuffer());
}

}  // namespace ironbars::program
