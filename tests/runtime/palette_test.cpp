/*
 * Checks colour ramps computed into plain byte buffers, and palette uploads and retrace waits run
 * on a simulated machine. The ramp tests let a PaletteToolkit write three bytes per entry and read
 * them back as triples through Entries. The toolkit keeps its colour between calls, so a test that
 * needs a known start uses a fresh one. The machine tests set graphics mode first, then compare
 * the virtual clock or the DAC values with what the call should have changed.
 */
#include "runtime/palette.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "support/recorders.h"

namespace ironbars::runtime {
namespace {

using Rgb = std::array<int, 3>;

size_t Index(int i) { return static_cast<size_t>(i); }

// A trailing partial triple is dropped, since i + 2 must still be inside the span: 7 bytes give
// two entries, and fewer than 3 give none.
std::vector<Rgb> Entries(std::span<const uint8_t> bytes) {
  std::vector<Rgb> out;
  for (size_t i = 0; i + 2 < bytes.size(); i += 3) out.push_back({bytes[i], bytes[i + 1], bytes[i + 2]});
  return out;
}

struct RampCase {
  const char* name;
  std::array<int8_t, 3> start;
  uint16_t count;
  int8_t step;
  int8_t threshold;
  Component primary, second, third;
  // Counted from 0, where entry 0 is the start colour itself, so entry n shows the colour after n
  // steps.
  size_t entry;  // the entry to check
  Rgb expected;
};

class Ramp : public ::testing::TestWithParam<RampCase> {};

TEST_P(Ramp, EntryHasTheExpectedColour) {
  const RampCase c = GetParam();
  PaletteToolkit toolkit;
  toolkit.RampColour = c.start;
  std::vector<uint8_t> palette(static_cast<size_t>(c.count) * 3);
  EXPECT_EQ(toolkit.BuildPaletteRamp(palette, 0, c.count, c.step, c.threshold, c.primary, c.second, c.third),
            palette.size());
  EXPECT_EQ(Entries(palette).at(c.entry), c.expected) << c.name;
}

// The last case traced: G climbs from 15 by 2, passes threshold 24 at entry 5 (25) and stays at 63
// from entry 24. B and R move on the 27 entries from 5 to 31, so B ends at 3 + 54 = 57. R reaches
// 62 after 26 moves and holds there, because 64 would pass 63.
INSTANTIATE_TEST_SUITE_P(
    Cases, Ramp,
    ::testing::Values(
        // A leader below threshold leaves the followers alone: R 11, 13, ... 23
        // with G and B fixed for seven entries, then (25, 13, 34).
        RampCase{"below threshold", {11, 11, 32}, 8, 2, 24, kRed, kBlue, kGreen, 6, {23, 11, 32}},
        RampCase{"leader reaches threshold", {11, 11, 32}, 8, 2, 24, kRed, kBlue, kGreen, 7, {25, 13, 34}},
        // A leader at 63 with a positive step stays at 63 and still moves the followers.
        RampCase{"leader held at 63", {63, 10, 20}, 3, 1, 0, kRed, kGreen, kBlue, 2, {63, 12, 22}},
        // A follower at 62 with step 2 stays at 62.
        RampCase{"follower held at 62", {30, 62, 10}, 3, 2, 0, kRed, kGreen, kBlue, 2, {34, 62, 14}},
        // Going down, nothing holds a component at 0: the leader wraps below zero
        // (the DAC keeps the low six bits) and the followers stop.
        RampCase{"falling leader wraps", {9, 9, 9}, 3, -9, 0, kRed, kGreen, kBlue, 2, {256 - 9, 0, 0}},
        // The model scene's green ramp, led by G with B and R following.
        RampCase{"green leader", {10, 15, 3}, 32, 2, 24, kGreen, kBlue, kRed, 5, {12, 25, 5}},
        RampCase{"green end", {10, 15, 3}, 32, 2, 24, kGreen, kBlue, kRed, 31, {62, 63, 57}}),
    [](const auto& param_info) {
      // GoogleTest allows only letters, digits and underscores in these names, so the spaces must
      // go.
      std::string name = param_info.param.name;
      for (char& ch : name) {
        if (ch == ' ') ch = '_';
      }
      return name;
    });

TEST(Ramp, ConsecutiveCallsContinueTheColourAndTheDestination) {
  PaletteToolkit toolkit;
  std::vector<uint8_t> palette(12 * 3);
  size_t at = toolkit.BuildPaletteRamp(palette, 0, 5, 1, 0, kRed, kGreen, kBlue);
  // The returned offset is in bytes, 15 after five entries, and is where this call starts writing.
  // To equal the single ramp of 12, it must go on with the colour after the fifth entry rather
  // than repeat it.
  at = toolkit.BuildPaletteRamp(palette, at, 7, 1, 0, kRed, kGreen, kBlue);
  EXPECT_EQ(at, palette.size());
  PaletteToolkit once;
  std::vector<uint8_t> whole(12 * 3);
  once.BuildPaletteRamp(whole, 0, 12, 1, 0, kRed, kGreen, kBlue);
  EXPECT_EQ(palette, whole);
}

TEST(Ramp, ARampPastItsDestinationIsRefused) {
  PaletteToolkit toolkit;
  std::vector<uint8_t> palette(10 * 3);
  EXPECT_THROW(toolkit.BuildPaletteRamp(palette, 3, 10, 1, 0, kRed, kGreen, kBlue), std::out_of_range);
}

TEST(StartupPalette, MatchesTheTableEntryByEntry) {
  PaletteToolkit toolkit;
  std::array<uint8_t, kPaletteBytes> palette{};
  palette.fill(0xEE);  // entries 216-255 are not written
  BuildStartupPalette(toolkit, palette);
  const auto entries = Entries(palette);
  EXPECT_EQ(entries[0], (Rgb{0, 0, 0}));
  // Blue starts 20 above red and green and meets the limit first, at entry 32 (31 + 32 = 63);
  // entry 51 is (62, 62, 63).
  for (int i = 1; i <= 51; ++i) EXPECT_EQ(entries.at(Index(i)), (Rgb{11 + i, 11 + i, std::min(31 + i, 63)})) << i;
  for (int i = 52; i <= 199; ++i) EXPECT_EQ(entries.at(Index(i)), (Rgb{63, 63, 63})) << i;
  for (int i = 200; i <= 207; ++i) {
    const int g = 63 - 9 * (i - 200);
    EXPECT_EQ(entries.at(Index(i)), (Rgb{g, g, g})) << i;
  }
  // The fall by 9 goes on in red after it reaches 0 at entry 207: 0 - 9 wraps to 247 as a byte,
  // and eight such steps give 256 - 72 = 184.
  const std::array<int, 8> low{247, 238, 229, 220, 211, 202, 193, 184};
  for (int i = 208; i <= 215; ++i) EXPECT_EQ(entries.at(Index(i)), (Rgb{low.at(Index(i - 208)), 0, 0})) << i;
  for (int i = 216; i <= 255; ++i) EXPECT_EQ(entries.at(Index(i)), (Rgb{0xEE, 0xEE, 0xEE})) << i;
}

class Toolkit : public ::testing::Test {
 protected:
  platform::VirtualClock clock;
  ironbars::testing::RecordingDisplay display;
  // Declared last because it is built from the clock and the display, which must exist before it.
  platform::Pc pc{clock, {}, &display};
};

TEST_F(Toolkit, RetraceWaitsInARowAreOneFrameApart) {
  pc.SetVideoMode(platform::kModeGraphics);
  WaitForRetrace(pc);
  const auto first = pc.Now();
  WaitForRetrace(pc);
  EXPECT_EQ(pc.vga().PeriodAt(pc.Now()), pc.vga().PeriodAt(first) + 1);
  EXPECT_EQ(pc.Now() - first, pc.vga().RetraceStart(2) - pc.vga().RetraceStart(1));
}

TEST_F(Toolkit, RetraceWaitDuringARetraceWaitsForTheNextOne) {
  pc.SetVideoMode(platform::kModeGraphics);  // a period, and its retrace, begin here
  // Makes sure the clock really stands inside a retrace; a wait that accepted the current one
  // would return in period 0.
  ASSERT_TRUE(pc.vga().InputStatus(pc.Now()) & platform::kVerticalRetraceBit);
  WaitForRetrace(pc);
  EXPECT_EQ(pc.vga().PeriodAt(pc.Now()), 1u);
}

TEST_F(Toolkit, UploadSendsAllEntriesFromZeroWithoutWaiting) {
  pc.SetVideoMode(platform::kModeGraphics);
  std::array<uint8_t, kPaletteBytes> palette{};
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i);
  const auto before = pc.Now();
  UploadPalette(pc, palette);
  EXPECT_EQ(pc.Now(), before);
  // The DAC keeps six bits of each byte, so byte 64 reads back as 0 and byte 100 as 36.
  for (size_t i = 0; i < palette.size(); ++i) ASSERT_EQ(pc.vga().DacValues()[i], i & 0x3F) << i;
}

TEST_F(Toolkit, APartialUploadSendsOnlyItsFirstEntriesAndRefusesMoreThan256) {
  pc.SetVideoMode(platform::kModeGraphics);
  std::array<uint8_t, kPaletteBytes> palette{};
  palette.fill(40);
  UploadPaletteEntries(pc, palette, 12);
  // Twelve entries are 36 bytes; the values after them are still the zeros left by the mode set.
  for (size_t i = 0; i < palette.size(); ++i) ASSERT_EQ(pc.vga().DacValues()[i], i < 36 ? 40 : 0) << i;
  EXPECT_THROW(UploadPaletteEntries(pc, palette, 257), std::out_of_range);
}

}  // namespace
}  // namespace ironbars::runtime
