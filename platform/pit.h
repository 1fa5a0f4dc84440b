#pragma once
// Channel 0 of the 8254 programmable interval timer, the PC's system timer.
// Its output drives interrupt line 0. Channels 1 and 2 (memory refresh and
// speaker) are not modelled; their control bytes are accepted and ignored.
//
// A device model only: it is told the machine time with every access and
// answers when its next output edge falls due.

#include <cstdint>
#include <optional>

#include "platform/machine_time.h"

namespace ironbars::platform {

class Pit {
 public:
  // The BIOS leaves channel 0 in mode 3 with count 0 (65,536): 18.2 Hz.
  Pit();

  void WriteControl(uint8_t value, MachineTime now);
  void WriteCounter0(uint8_t value, MachineTime now);
  uint8_t ReadCounter0(MachineTime now);

  // The first interrupt edge strictly after `after`, if the counter runs.
  std::optional<MachineTime> NextEdge(MachineTime after) const;
  // Whether an interrupt edge falls exactly on `t`.
  bool EdgeAt(MachineTime t) const;

 private:
  enum class Access : uint8_t { kLatch = 0, kLow = 1, kHigh = 2, kLowHigh = 3 };

  uint16_t CountAt(MachineTime now) const;
  uint32_t Reload() const { return count_ == 0 ? 0x10000u : count_; }

  Access access_ = Access::kLowHigh;
  uint8_t mode_ = 3;
  uint16_t count_ = 0;          // as written; 0 stands for 65,536
  MachineTime loadTime_ = 0;    // when the last count took effect
  bool running_ = true;         // false between a control byte and its count
  bool writeHighNext_ = false;  // low/high write flip-flop
  uint8_t pendingLow_ = 0;
  bool readHighNext_ = false;  // low/high read flip-flop
  std::optional<uint16_t> latched_;
};

}  // namespace ironbars::platform
