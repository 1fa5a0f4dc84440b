#pragma once
// The VGA card in the two modes the machine uses: 03h (80x25 text, whose
// page and cursor are platform/text_mode.h's) and 13h (320x200, one byte per
// pixel at A000:0000). The mode, the graphics window, the DAC and the frame
// timing of each mode. A device model: the machine tells it the time.

#include <array>
#include <cstdint>
#include <span>

#include "platform/machine_time.h"
#include "platform/page_aligned.h"
#include "platform/segment.h"

namespace ironbars::platform {

inline constexpr uint32_t kScreenWidth = 320;
inline constexpr uint32_t kScreenHeight = 200;
inline constexpr uint32_t kScreenBytes = kScreenWidth * kScreenHeight;  // 64,000
// The 64 KiB CPU window at A000:0000. In mode 13h the bytes past 64,000 are
// not part of the picture; this model keeps them 0 so that readers of the
// off-screen tail see nothing.
inline constexpr uint32_t kVideoWindowBytes = kBlockBytes;
inline constexpr uint32_t kPaletteBytes = 768;

inline constexpr uint8_t kModeText = 0x03;
inline constexpr uint8_t kModeGraphics = 0x13;
// Bit 7 of the BIOS's mode number: set the mode but keep video memory.
inline constexpr uint8_t kModeKeepMemoryBit = 0x80;
// Input status register 1 (3DAh): bit 3 is set during the vertical retrace.
inline constexpr uint8_t kVerticalRetraceBit = 0x08;

using Dac = std::array<uint8_t, kPaletteBytes>;

class Vga {
 public:
  // `graphics` is the frame timing of mode 13h (and of any mode but 03h);
  // the text mode has its own, kTextModeTiming. The card starts in mode 03h.
  explicit Vga(DisplayTiming graphics = {}) : graphicsTiming_(graphics), timing_(kTextModeTiming) {}

  // Mode set with the BIOS's mode number: 13h clears screen memory unless
  // bit 7 is set (the text page is cleared by the text mode's own set).
  // Every mode set restarts the frame timing in the new mode's timing, so a
  // frame period begins at the mode set.
  void SetMode(uint8_t mode, MachineTime now);
  uint8_t Mode() const { return mode_; }

  // Frame timing. Period n starts with the vertical retrace at
  // RetraceStart(n); the retrace lasts two scan lines.
  uint64_t PeriodAt(MachineTime t) const;
  MachineTime RetraceStart(uint64_t period) const;
  MachineTime RetraceEnd(uint64_t period) const;
  uint8_t InputStatus(MachineTime t) const;
  MachineTime NextStatusChange(MachineTime t) const;

  // DAC ports 3C7h (read index), 3C8h (write index) and 3C9h (data).
  void WriteDacReadIndex(uint8_t index);
  void WriteDacWriteIndex(uint8_t index);
  void WriteDacData(uint8_t value);
  uint8_t ReadDacData();
  const Dac& DacValues() const { return dac_; }

  std::span<const uint8_t, kVideoWindowBytes> Memory() const { return memory_; }
  // Writes `bytes` at `offset` of the window; bytes that fall past the
  // picture's 64,000 are dropped.
  void WriteMemory(uint32_t offset, std::span<const uint8_t> bytes);
  // Raised by every write to the memory and every mode set that clears it:
  // while it stands, the memory holds what it held.
  uint64_t MemoryChanges() const { return memoryChanges_; }

 private:
  // The first timer clock at or after a moment counted in dots since the origin.
  MachineTime AtOrAfterDots(uint64_t dots) const { return origin_ + MulDivCeil(dots, kPitInputHz, timing_.dotClockHz); }

  DisplayTiming graphicsTiming_;
  DisplayTiming timing_;  // the current mode's
  uint8_t mode_ = kModeText;
  MachineTime origin_ = 0;
  alignas(kPageBytes) std::array<uint8_t, kVideoWindowBytes> memory_{};  // see page_aligned.h
  uint64_t memoryChanges_ = 0;
  Dac dac_{};
  uint8_t writeIndex_ = 0;
  uint8_t writeComponent_ = 0;
  uint8_t readIndex_ = 0;
  uint8_t readComponent_ = 0;
};

}  // namespace ironbars::platform
