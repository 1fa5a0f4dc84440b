#pragma once
// The palette toolkit the scenes share: retrace pacing, whole-palette upload
// and the ramp builder that walks a colour towards white or black.

#include <array>
#include <cstdint>
#include <span>

#include "platform/pc.h"

namespace ironbars::runtime {

using platform::kPaletteBytes;  // the DAC's 256 entries of R, G, B, six bits each

// Returns at the start of the next vertical retrace; called during a retrace
// it first waits for that retrace to end.
void WaitForRetrace(platform::Pc& pc);

// Sends the first `entries` entries of `source` to the DAC, from entry 0,
// without waiting for the retrace. Throws std::out_of_range past entry 255.
void UploadPaletteEntries(platform::Pc& pc, std::span<const uint8_t, kPaletteBytes> source, size_t entries);
// All 256 entries.
inline void UploadPalette(platform::Pc& pc, std::span<const uint8_t, kPaletteBytes> source) {
  UploadPaletteEntries(pc, source, kPaletteBytes / 3);
}

enum Component : uint8_t { kRed = 0, kGreen = 1, kBlue = 2 };

struct PaletteToolkit {
  // The ramp builder's running colour, signed 8-bit components that wrap; it
  // keeps its value between calls.
  std::array<int8_t, 3> RampColour{12, 12, 32};

  // Writes `count` entries at byte `at` of `palette` and returns the byte
  // after the last one. Each entry is the running colour; then the leader
  // (`primary`) moves by `step`, and the followers (`second`, `third`) move
  // with it only while it is at or above `threshold`. A component that would
  // reach 64 or more stays where it was.
  size_t BuildPaletteRamp(std::span<uint8_t> palette, size_t at, uint16_t count, int8_t step, int8_t threshold,
                          Component primary, Component second, Component third);
};

// Entry 0 black, 1-199 a ramp from dark blue-grey towards white, 200-215 a
// grey run down from white; 216-255 are left as they are.
void BuildStartupPalette(PaletteToolkit& toolkit, std::span<uint8_t, kPaletteBytes> palette);

}  // namespace ironbars::runtime
