#include "runtime/frame_clock.h"

#include "platform/pic.h"
#include "platform/ports.h"
#include "runtime/palette.h"

namespace ironbars::runtime {

namespace {
// Channel 0, low byte then high byte, mode 3 (square wave), binary.
constexpr uint8_t kChannel0SquareWave = 0x36;
constexpr uint8_t kChannel0Latch = 0x00;
}  // namespace

FrameClock::FrameClock(platform::Pc& pc) : pc_(pc) {
  tickAddress_ = pc_.RegisterHandler([this] { FrameTick(); });
}

void FrameClock::InstallFrameClock() {
  using namespace platform::port;
  pc_.DisableInterrupts();
  state.SavedTimerVector = pc_.ReadVector(platform::kTimerVector);
  pc_.WriteVector(platform::kTimerVector, tickAddress_);

  WaitForRetrace(pc_);
  pc_.Out8(kPitControl, kChannel0SquareWave);
  pc_.Out8(kPitCounter0, 0x00);
  pc_.Out8(kPitCounter0, 0x00);
  WaitForRetrace(pc_);  // exactly one frame later

  pc_.Out8(kPitControl, kChannel0Latch);
  const uint8_t low = pc_.In8(kPitCounter0);
  const uint16_t count = MakeWord(low, pc_.In8(kPitCounter0));
  // Mode 3 counts down by two per input clock from 65,536: after T clocks
  // it reads 65,536 - 2T. Negate in 16 bits and halve (a logical shift).
  state.FrameTimerClocks = static_cast<uint16_t>(WrapSub<uint16_t>(0, count) >> 1);
  // R = 2 (T - T/256) in 16 bits: just under two frames per tick.
  const uint16_t t = state.FrameTimerClocks;
  const uint16_t half = WrapSub(t, static_cast<uint16_t>(t >> 8));
  state.TickReload = WrapAdd(half, half);

  pc_.Out8(kPitControl, kChannel0SquareWave);
  pc_.Out8(kPitCounter0, LowByte(state.TickReload));
  pc_.Out8(kPitCounter0, HighByte(state.TickReload));
  pc_.EnableInterrupts();
}

void FrameClock::RemoveFrameClock() {
  using namespace platform::port;
  pc_.WriteVector(platform::kTimerVector, state.SavedTimerVector);
  pc_.Out8(kPitControl, kChannel0SquareWave);
  pc_.Out8(kPitCounter0, 0x00);  // count 0 means 65,536: the standard rate
  pc_.Out8(kPitCounter0, 0x00);
}

void FrameClock::FrameTick() {
  // Runs with interrupts disabled (the machine clears the flag on entry).
  state.FrameCountdown = WrapSub(state.FrameCountdown, 1);
  if (state.TimelinePhase < PhaseHandlerTable.size()) {
    const PhaseHandler& handler = PhaseHandlerTable[state.TimelinePhase];
    if (handler) handler();
  }
  pc_.Out8(platform::port::kPicMasterCommand, platform::kEndOfInterrupt);
}

}  // namespace ironbars::runtime
