#include "platform/pit.h"

namespace ironbars::platform {

Pit::Pit() = default;

void Pit::WriteControl(uint8_t value, MachineTime now) {
  if ((value >> 6) != 0) return;  // channels 1, 2 and read-back: not modelled
  const auto access = static_cast<Access>((value >> 4) & 3);
  if (access == Access::kLatch) {
    // A second latch before the first is read keeps the first value.
    if (!latched_) latched_ = CountAt(now);
    return;
  }
  access_ = access;
  mode_ = static_cast<uint8_t>((value >> 1) & 7);
  if (mode_ > 5) mode_ = static_cast<uint8_t>(mode_ - 4);  // modes 6 and 7 alias 2 and 3
  running_ = false;                                        // a new mode waits for its count
  writeHighNext_ = false;
  readHighNext_ = false;
  latched_.reset();
}

void Pit::WriteCounter0(uint8_t value, MachineTime now) {
  switch (access_) {
    case Access::kLow:
      count_ = value;
      break;
    case Access::kHigh:
      count_ = static_cast<uint16_t>(value << 8);
      break;
    case Access::kLowHigh:
      if (!writeHighNext_) {
        pendingLow_ = value;
        writeHighNext_ = true;
        return;
      }
      writeHighNext_ = false;
      count_ = MakeWord(pendingLow_, value);
      break;
    case Access::kLatch:
      return;
  }
  // Counting starts from the moment the count is complete.
  loadTime_ = now;
  running_ = true;
}

uint8_t Pit::ReadCounter0(MachineTime now) {
  const uint16_t value = latched_ ? *latched_ : CountAt(now);
  uint8_t result = 0;
  switch (access_) {
    case Access::kLow:
      result = LowByte(value);
      latched_.reset();
      break;
    case Access::kHigh:
      result = HighByte(value);
      latched_.reset();
      break;
    case Access::kLowHigh:
    case Access::kLatch:
      result = readHighNext_ ? HighByte(value) : LowByte(value);
      if (readHighNext_) latched_.reset();
      readHighNext_ = !readHighNext_;
      break;
  }
  return result;
}

uint16_t Pit::CountAt(MachineTime now) const {
  const uint32_t reload = Reload();
  if (!running_) return count_;
  const uint64_t elapsed = now - loadTime_;
  if (mode_ == 3) {
    // Square wave: each half of the cycle counts the reload down by two per
    // input clock. An odd reload spends one clock more in the first half.
    const uint64_t position = elapsed % reload;
    const uint64_t firstHalf = (reload + 1) / 2;
    const uint64_t inHalf = position < firstHalf ? position : position - firstHalf;
    const uint32_t even = reload & ~1u;
    return LowWord(static_cast<uint32_t>(even - 2 * inHalf));
  }
  if (mode_ == 2) {
    // Rate generator: down by one per clock, reloading at 1.
    return LowWord(static_cast<uint32_t>(reload - elapsed % reload));
  }
  // One-shot modes count down by one per clock and wrap past zero.
  return LowWord(static_cast<uint32_t>(reload - (elapsed & 0xFFFF)));
}

std::optional<MachineTime> Pit::NextEdge(MachineTime after) const {
  if (!running_) return std::nullopt;
  const uint32_t reload = Reload();
  if (mode_ == 2 || mode_ == 3) {
    // One rising edge of the output, and so one interrupt, per reload clocks.
    const uint64_t cycles = after < loadTime_ ? 1 : (after - loadTime_) / reload + 1;
    return loadTime_ + cycles * reload;
  }
  const MachineTime terminal = loadTime_ + reload;
  if (terminal > after) return terminal;
  return std::nullopt;
}

bool Pit::EdgeAt(MachineTime t) const {
  if (!running_ || t <= loadTime_) return false;
  const uint32_t reload = Reload();
  if (mode_ == 2 || mode_ == 3) return (t - loadTime_) % reload == 0;
  return t - loadTime_ == reload;
}

}  // namespace ironbars::platform
