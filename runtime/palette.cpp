/*
 * Palette bytes are built in memory by stepping one running colour, then sent to the DAC through
 * its ports in entry order. Building touches no hardware, and the upload does not wait, so callers
 * pace it with the retrace wait.
 */
#include "runtime/palette.h"

#include <stdexcept>

#include "platform/ports.h"

namespace ironbars::runtime {

namespace {
// Components at 64 or above are out of the DAC's six-bit range.
constexpr int8_t kComponentLimit = 64;
}  // namespace

void WaitForRetrace(platform::Pc& pc) {
  // Without this first loop, a second call within the same retrace would return at once instead of
  // a frame later.
  while ((pc.In8(platform::port::kInputStatus1) & platform::kVerticalRetraceBit) != 0) {
  }
  while ((pc.In8(platform::port::kInputStatus1) & platform::kVerticalRetraceBit) == 0) {
  }
}

void UploadPaletteEntries(platform::Pc& pc, std::span<const uint8_t, kPaletteBytes> source, size_t entries) {
  if (entries > kPaletteBytes / 3) throw std::out_of_range("palette upload runs past entry 255");
  pc.Out8(platform::port::kDacWriteIndex, 0);
  for (uint8_t byte : source.first(entries * 3)) pc.Out8(platform::port::kDacData, byte);
}

size_t PaletteToolkit::BuildPaletteRamp(std::span<uint8_t> palette, size_t at, uint16_t count, int8_t step,
                                        int8_t threshold, Component primary, Component second, Component third) {
  // Testing `at` first keeps the subtraction from wrapping below zero.
  if (at > palette.size() || (palette.size() - at) / 3 < count) {
    throw std::out_of_range("palette ramp runs past its destination");
  }
  int8_t& leader = RampColour[primary];
  int8_t& follower2 = RampColour[second];
  int8_t& follower3 = RampColour[third];
  for (uint16_t i = 0; i < count; ++i) {
    for (int8_t component : RampColour) palette[at++] = static_cast<uint8_t>(component);
    leader = WrapAdd(leader, step);
    if (leader < threshold) continue;
    // The leader is held, yet the followers below still step, so they can catch up.
    if (leader >= kComponentLimit) leader = WrapSub(leader, step);
    follower3 = WrapAdd(follower3, step);
    follower2 = WrapAdd(follower2, step);
    if (follower2 >= kComponentLimit) follower2 = WrapSub(follower2, step);
    if (follower3 >= kComponentLimit) follower3 = WrapSub(follower3, step);
  }
  return at;
}

void BuildStartupPalette(PaletteToolkit& toolkit, std::span<uint8_t, kPaletteBytes> palette) {
  palette[0] = palette[1] = palette[2] = 0;
  // From (12, 12, 32), blue stops at 63 after 31 steps, red and green after 51; `at` becomes 600,
  // entry 200.
  size_t at = toolkit.BuildPaletteRamp(palette, 3, 199, 1, 0, kRed, kGreen, kBlue);
  toolkit.RampColour = {63, 63, 63};
  toolkit.BuildPaletteRamp(palette, at, 16, -9, 0, kRed, kGreen, kBlue);
}

}  // namespace ironbars::runtime
