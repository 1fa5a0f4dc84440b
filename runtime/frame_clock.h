#pragma once
// The frame clock: timer channel 0 reprogrammed to tick about once every
// second video frame, at a rate measured against the retrace. Each tick
// counts FrameCountdown down and runs the timeline's current phase handler.

#include <array>
#include <cstdint>
#include <functional>

#include "platform/pc.h"

namespace ironbars::runtime {

inline constexpr int32_t kInitialFrameCountdown = 2130;

// The presentation's timeline: the values of TimelinePhase, each the index
// of the handler every tick runs from PhaseHandlerTable. The phase only
// moves on, one step at a time, and each move is made inside a tick by the
// handler of the phase being left. A tick comes about every second video
// frame.
enum TimelinePhaseIndex : uint16_t {
  // From load: the opening scene's middle line of lettering. Its handler
  // (the camera script's CameraPhase0) zooms the quad out on every
  // second tick, then turns it and drifts it right; once the quad's
  // lower-left corner is past the screen's right edge it loads the bottom
  // line and moves on (about 316 ticks).
  kMiddleLinePhase = 0,
  // The bottom line (CameraPhase1): the quad rises and grows on every
  // tick; once its lower-left corner reaches the top row the handler loads
  // the top line and moves on (about 138 ticks).
  kBottomLinePhase = 1,
  // The top line (CameraPhase2): the quad slides in from the right and
  // out to the left. Once its lower-right corner is past the left edge the
  // handler ends the opening scene by setting FrameCountdown to -1, and
  // keeps setting it on every tick through the 45-frame interlude. On its
  // first tick after the scene sequence sets ModelSceneStarted it moves on,
  // still finishing its own step in that tick.
  kTopLinePhase = 2,
  // The model scene's animation script (StepModelScript), from the tick
  // after the hand-over: camera flight, figure and gate, 1,753 ticks. Its
  // last tick sets SceneEndFlag and moves on; after Esc it keeps running
  // until shutdown removes the clock.
  kModelScriptPhase = 3,
  // Nothing runs: the closing scene, paced by the retrace, and shutdown.
  // The phase stays until the frame clock is removed.
  kIdlePhase = 4,
};
inline constexpr size_t kPhaseCount = kIdlePhase + 1;

struct FrameClockState {
  // Counted down on every tick, with no lower bound. The opening scene ends
  // when it is 0 or less (the top line's handler sets it to -1) and adds its
  // noise only while it is 0 or more; after that nothing reads its value,
  // but the middle line's handler and the animation script read its low
  // bit, to act on every second tick.
  int32_t FrameCountdown = kInitialFrameCountdown;
  uint16_t TimelinePhase = kMiddleLinePhase;  // a TimelinePhaseIndex, 0 to 4
  uint8_t ModelSceneStarted = 0;
  uint16_t FrameTimerClocks = 0;  // T: one video frame in timer input clocks
  uint16_t TickReload = 0;        // R = 2 (T - T/256): the tick period in input clocks
  platform::FarPointer SavedTimerVector{};
};

class FrameClock {
 public:
  using PhaseHandler = std::function<void()>;

  explicit FrameClock(platform::Pc& pc);

  // Called once at start-up, after the mode set: hooks the timer vector,
  // calibrates against the retrace and programs the tick rate.
  void InstallFrameClock();
  // Called once at shutdown with interrupts disabled: the previous handler
  // and the standard 18.2 Hz rate come back.
  void RemoveFrameClock();
  // The timer interrupt handler.
  void FrameTick();

  FrameClockState state;
  // Indexed by TimelinePhase. The kIdlePhase entry does nothing; the
  // program fills in the others with the scene scripts' handlers when it is
  // assembled.
  std::array<PhaseHandler, kPhaseCount> PhaseHandlerTable;

 private:
  platform::Pc& pc_;
  platform::FarPointer tickAddress_;
};

}  // namespace ironbars::runtime
