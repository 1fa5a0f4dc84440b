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
inline constexpr size_t kPhaseCount = 5;

struct FrameClockState {
  int32_t FrameCountdown = kInitialFrameCountdown;  // no lower bound; only the opening scene reads it
  uint16_t TimelinePhase = 0;                       // index into PhaseHandlerTable, 0 to 4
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
  // Entry 4 does nothing; entries 0-3 belong to the scene scripts, which
  // fill them in when the program is assembled.
  std::array<PhaseHandler, kPhaseCount> PhaseHandlerTable;

 private:
  platform::Pc& pc_;
  platform::FarPointer tickAddress_;
};

}  // namespace ironbars::runtime
