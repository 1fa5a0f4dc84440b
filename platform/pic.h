#pragma once
// The two cascaded 8259A interrupt controllers as the BIOS programs them:
// master lines 0-7 on vectors 08h-0Fh, slave lines 8-15 on vectors 70h-77h,
// the slave cascaded into master line 2, fixed priority (line 0 highest),
// non-specific end of interrupt. Edge-triggered: a request is latched until
// it is acknowledged, and further edges meanwhile merge into it.

#include <cstdint>
#include <optional>

namespace ironbars::platform {

// The interrupt lines and vectors as the BIOS sets them up, and the command
// every handler of a hardware interrupt ends with.
inline constexpr uint8_t kMasterVectorBase = 0x08;  // lines 0-7: INT 08h-0Fh
inline constexpr uint8_t kSlaveVectorBase = 0x70;   // lines 8-15: INT 70h-77h
inline constexpr uint8_t kTimerLine = 0;            // the PIT's channel 0
inline constexpr uint8_t kKeyboardLine = 1;
inline constexpr uint8_t kCascadeLine = 2;  // the slave's output
inline constexpr uint8_t kTimerVector = kMasterVectorBase + kTimerLine;
inline constexpr uint8_t kEndOfInterrupt = 0x20;  // non-specific, at the command port

class Pic {
 public:
  void Raise(uint8_t line);  // an edge on interrupt line 0-15

  void WriteMask(bool slave, uint8_t mask) { (slave ? slave_ : master_).mask = mask; }
  uint8_t ReadMask(bool slave) const { return (slave ? slave_ : master_).mask; }
  // Command port: 20h is the non-specific end of interrupt; OCW3 0Ah/0Bh
  // select whether the command port reads the request or in-service bits.
  void WriteCommand(bool slave, uint8_t value);
  uint8_t ReadCommand(bool slave) const;

  // The vector the CPU would be given now if it accepted an interrupt.
  std::optional<uint8_t> Pending() const;
  // The CPU accepts the pending interrupt: its request moves in service.
  uint8_t Acknowledge();

 private:
  struct Controller {
    uint8_t request = 0;
    uint8_t inService = 0;
    uint8_t mask = 0xB8;  // a typical boot mask: timer, keyboard, cascade and floppy enabled
    bool readInService = false;
  };
  // The highest-priority unmasked request above everything in service.
  static std::optional<uint8_t> Candidate(const Controller& c);

  Controller master_;
  Controller slave_{0, 0, 0x8D, false};
};

}  // namespace ironbars::platform
