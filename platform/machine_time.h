#pragma once
// Machine time and the fixed rates of the PC's clocks.

#include <cstdint>

#include "platform/bits.h"

namespace ironbars::platform {

// Machine time counts input clocks of the 8254 timer since power-on. It is an
// integer, never goes backwards, and is the one time base of the machine:
// the display and the timer are both scheduled on it.
using MachineTime = uint64_t;

inline constexpr uint64_t kPitInputHz = 1'193'182;

// VGA 320x200x256 timing: 25.175 MHz dot clock, 800 dots per line, 449 lines
// per frame, so 359,200 dots or about 70.086 frames per second.
inline constexpr uint64_t kVgaDotClockHz = 25'175'000;
inline constexpr uint64_t kDotsPerLine = 800;
inline constexpr uint64_t kLinesPerFrame = 449;
inline constexpr uint64_t kDotsPerFrame = kDotsPerLine * kLinesPerFrame;
// The input status register's vertical retrace bit is set for the two lines
// of the vertical sync pulse at the start of each frame period.
inline constexpr uint64_t kRetraceDots = 2 * kDotsPerLine;

// A display's frame timing: frames of dotsPerFrame dots at dotClockHz, the
// vertical retrace lasting retraceDots at the start of each.
struct DisplayTiming {
  uint64_t dotClockHz = kVgaDotClockHz;
  uint64_t dotsPerFrame = kDotsPerFrame;
  uint64_t retraceDots = kRetraceDots;
};

// VGA 80x25 text timing (mode 03h, 720x400): the 28.322 MHz dot clock, 900
// dots per line (100 character clocks of 9 dots), the same 449 lines: 404,100
// dots, about 70.087 frames per second.
inline constexpr uint64_t kVgaTextDotClockHz = 28'322'000;
inline constexpr uint64_t kTextDotsPerLine = 900;
inline constexpr uint64_t kTextDotsPerFrame = kTextDotsPerLine * kLinesPerFrame;
inline constexpr DisplayTiming kTextModeTiming{kVgaTextDotClockHz, kTextDotsPerFrame, 2 * kTextDotsPerLine};

// Whole timer clocks in a duration given in seconds as a rational n/d.
constexpr MachineTime ClocksFromSeconds(uint64_t numerator, uint64_t denominator) {
  return MulDivFloor(numerator, kPitInputHz, denominator);
}

// Whole timer clocks in `seconds` (0 or more, as a command line gives them),
// rounded down.
constexpr MachineTime ClocksInSeconds(double seconds) {
  return static_cast<MachineTime>(seconds * static_cast<double>(kPitInputHz));
}

}  // namespace ironbars::platform
