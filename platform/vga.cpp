/*
 * Keeps the card's mode, palette and picture memory, and computes the frame timing on demand from
 * the time passed in and the origin left by the last mode set. Status polls and waits for the next
 * change share the same retrace boundaries, so they agree.
 */
#include "platform/vga.h"

#include <algorithm>

namespace ironbars::platform {

namespace {
constexpr uint8_t kDacComponentMask = 0x3F;  // the DAC keeps six bits per component
}

void Vga::SetMode(uint8_t mode, MachineTime now) {
  mode_ = static_cast<uint8_t>(mode & ~kModeKeepMemoryBit);
  timing_ = mode_ == kModeText ? kTextModeTiming : graphicsTiming_;
  origin_ = now;
  const bool keepMemory = (mode & kModeKeepMemoryBit) != 0;
  if (mode_ == kModeGraphics && !keepMemory) {
    memory_.fill(0);
    ++memoryChanges_;
  }
}

uint64_t Vga::PeriodAt(MachineTime t) const {
  // Largest n with RetraceStart(n) <= t.
  return MulDivFloor(t - origin_, timing_.dotClockHz, timing_.dotsPerFrame * kPitInputHz);
}

MachineTime Vga::RetraceStart(uint64_t period) const { return AtOrAfterDots(period * timing_.dotsPerFrame); }

MachineTime Vga::RetraceEnd(uint64_t period) const {
  return AtOrAfterDots(period * timing_.dotsPerFrame + timing_.retraceDots);
}

// A period opens with its retrace, so only the end needs comparing.
uint8_t Vga::InputStatus(MachineTime t) const { return t < RetraceEnd(PeriodAt(t)) ? kVerticalRetraceBit : 0; }

MachineTime Vga::NextStatusChange(MachineTime t) const {
  const uint64_t period = PeriodAt(t);
  const MachineTime end = RetraceEnd(period);
  return t < end ? end : RetraceStart(period + 1);
}

void Vga::WriteDacReadIndex(uint8_t index) {
  readIndex_ = index;
  readComponent_ = 0;
}

void Vga::WriteDacWriteIndex(uint8_t index) {
  writeIndex_ = index;
  writeComponent_ = 0;
}

void Vga::WriteDacData(uint8_t value) {
  // Index 2 with component 1 lands in byte 7. Reads keep their own position, so they do not
  // disturb a half-written entry.
  dac_[static_cast<size_t>(writeIndex_) * 3 + writeComponent_] = value & kDacComponentMask;
  if (++writeComponent_ == 3) {
    writeComponent_ = 0;
    writeIndex_ = WrapAdd<uint8_t>(writeIndex_, 1);
  }
}

uint8_t Vga::ReadDacData() {
  const uint8_t value = dac_[static_cast<size_t>(readIndex_) * 3 + readComponent_];
  if (++readComponent_ == 3) {
    readComponent_ = 0;
    readIndex_ = WrapAdd<uint8_t>(readIndex_, 1);
  }
  return value;
}

void Vga::WriteMemory(uint32_t offset, std::span<const uint8_t> bytes) {
  // This test also keeps the subtraction below from wrapping. At offset 63,990, 20 bytes are cut
  // to 10.
  if (offset >= kScreenBytes) return;
  const size_t count = std::min<size_t>(bytes.size(), kScreenBytes - offset);
  std::copy_n(bytes.begin(), count, memory_.begin() + offset);
  ++memoryChanges_;
}

}  // namespace ironbars::platform
