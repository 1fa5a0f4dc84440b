/*
 * Checks the display adapter's timing, colour registers and video memory against a machine clock
 * that the tests pass in as plain numbers. Setting the mode fixes the moment at which period 0
 * begins, and the retrace times, status bit and period number follow from it. The colour and
 * memory tests write through the port or window calls and then inspect the stored bytes.
 */
#include "platform/vga.h"

#include <gtest/gtest.h>

#include <vector>

namespace ironbars::platform {
namespace {

TEST(VgaTiming, FramesLast17024Or17025ClocksAndAverage70Point086Hz) {
  Vga vga;
  vga.SetMode(kModeGraphics, 500);
  EXPECT_EQ(vga.RetraceStart(0), 500u);
  // A frame is about 17,024.5 clocks, so whole-clock starts must alternate between two lengths.
  for (uint64_t n = 0; n < 1000; ++n) {
    const MachineTime length = vga.RetraceStart(n + 1) - vga.RetraceStart(n);
    ASSERT_TRUE(length == 17'024 || length == 17'025) << "frame " << n << " lasts " << length;
  }
  // 70,086 frames take 1,000.00 s to within one clock of 1,193,182,000.
  const MachineTime span = vga.RetraceStart(70'086) - vga.RetraceStart(0);
  // The tolerance is little more than one clock. Rounding each frame's length separately would
  // drift by thousands of clocks over this span; each start has to be rounded from the exact
  // product.
  EXPECT_NEAR(static_cast<double>(span) / kPitInputHz, 70'086.0 * kDotsPerFrame / kVgaDotClockHz, 1e-6);
}

TEST(VgaTiming, RetraceBitIsSetForTwoLinesAtTheStartOfEachPeriod) {
  Vga vga;
  vga.SetMode(kModeGraphics, 0);
  const MachineTime start = vga.RetraceStart(3);
  const MachineTime end = vga.RetraceEnd(3);
  EXPECT_NEAR(static_cast<double>(end - start), 2.0 * 800 * kPitInputHz / kVgaDotClockHz, 1.0);
  // The retrace interval includes its start and excludes its end, and the clock before the start
  // still belongs to the previous period.
  EXPECT_EQ(vga.InputStatus(start - 1), 0);
  EXPECT_EQ(vga.InputStatus(start), kVerticalRetraceBit);
  EXPECT_EQ(vga.InputStatus(end - 1), kVerticalRetraceBit);
  EXPECT_EQ(vga.InputStatus(end), 0);
  // The next change is strictly later than the time asked about: asking at the start gives the
  // end, not the start itself.
  EXPECT_EQ(vga.NextStatusChange(start), end);
  EXPECT_EQ(vga.NextStatusChange(end), vga.RetraceStart(4));
  EXPECT_EQ(vga.PeriodAt(start - 1), 2u);
  EXPECT_EQ(vga.PeriodAt(start), 3u);
}

TEST(VgaDac, WriteIndexAdvancesEveryThreeBytesAndKeepsSixBits) {
  Vga vga;
  vga.WriteDacWriteIndex(254);
  // Nine bytes fill three colours, 254, 255 and then 0. 0x7F keeps 0x3F, and 0x40 keeps nothing.
  for (int v : {0x7F, 0x40, 0x3F, 1, 2, 3, 9, 8, 7}) vga.WriteDacData(static_cast<uint8_t>(v));
  const Dac& dac = vga.DacValues();
  EXPECT_EQ(dac[254 * 3 + 0], 0x3F) << "a 7-bit value keeps its low six bits";
  EXPECT_EQ(dac[254 * 3 + 1], 0x00);
  EXPECT_EQ(dac[254 * 3 + 2], 0x3F);
  EXPECT_EQ(dac[255 * 3 + 0], 1);
  EXPECT_EQ(dac[0], 9) << "the index wraps from 255 to 0";

  vga.WriteDacReadIndex(255);
  std::vector<uint8_t> back;
  for (int i = 0; i < 6; ++i) back.push_back(vga.ReadDacData());
  EXPECT_EQ(back, (std::vector<uint8_t>{1, 2, 3, 9, 8, 7}));
}

TEST(VgaMemory, GraphicsModeClearsAndTheOffScreenTailStaysZero) {
  Vga vga;
  std::vector<uint8_t> bytes(kVideoWindowBytes, 0xAB);
  vga.WriteMemory(0, bytes);
  vga.SetMode(kModeGraphics, 0);
  for (uint8_t b : vga.Memory()) ASSERT_EQ(b, 0);
  // The data runs far past the visible 64,000 bytes. Byte 63,999 is the last one kept, and the
  // excess must neither land in the tail nor wrap round.
  vga.WriteMemory(63'990, bytes);
  EXPECT_EQ(vga.Memory()[63'999], 0xAB);
  EXPECT_EQ(vga.Memory()[64'000], 0);
  EXPECT_EQ(vga.Memory()[65'535], 0);
  vga.WriteMemory(64'100, bytes);
  EXPECT_EQ(vga.Memory()[64'100], 0);
}

}  // namespace
}  // namespace ironbars::platform
