#include "platform/pit.h"

#include <gtest/gtest.h>

namespace ironbars::platform {
namespace {

constexpr uint8_t kSquareWaveLowHigh = 0x36;  // channel 0, low then high, mode 3
constexpr uint8_t kLatch = 0x00;

void Program(Pit& pit, uint16_t count, MachineTime at) {
  pit.WriteControl(kSquareWaveLowHigh, at);
  pit.WriteCounter0(LowByte(count), at);
  pit.WriteCounter0(HighByte(count), at);
}

uint16_t LatchAndRead(Pit& pit, MachineTime at) {
  pit.WriteControl(kLatch, at);
  const uint8_t low = pit.ReadCounter0(at);
  return MakeWord(low, pit.ReadCounter0(at));
}

struct LatchCase {
  uint16_t count;
  MachineTime elapsed;
  uint16_t expected;
};

class PitLatch : public ::testing::TestWithParam<LatchCase> {};

TEST_P(PitLatch, SquareWaveCountsDownByTwoPerClock) {
  const LatchCase c = GetParam();
  Pit pit;
  Program(pit, c.count, 1000);
  EXPECT_EQ(LatchAndRead(pit, 1000 + c.elapsed), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PitLatch,
                         ::testing::Values(
                             // One VGA frame after a count of 0 (65,536) was written.
                             LatchCase{0, 17'024, 65'536 - 2 * 17'024},
                             // A 60 Hz frame.
                             LatchCase{0, 19'886, 65'536 - 2 * 19'886},
                             // Right after loading, 65,536 reads as 0.
                             LatchCase{0, 0, 0},
                             // The second half of the cycle reloads and counts down again.
                             LatchCase{0, 32'768 + 5, 65'536 - 10}, LatchCase{100, 10, 80},
                             LatchCase{100, 50 + 10, 80}));

TEST(Pit, LatchedValueHoldsUntilBothBytesAreRead) {
  Pit pit;
  Program(pit, 0, 0);
  pit.WriteControl(kLatch, 100);
  const uint8_t low = pit.ReadCounter0(5000);  // later reads still see the latched value
  pit.WriteControl(kLatch, 6000);              // a second latch before the read is ignored
  const uint8_t high = pit.ReadCounter0(7000);
  EXPECT_EQ(MakeWord(low, high), 65'536 - 200);
  EXPECT_EQ(LatchAndRead(pit, 7000), 65'536 - 14'000);
}

TEST(Pit, InterruptsComeEveryCountClocksFromTheHighByteWrite) {
  Pit pit;
  pit.WriteControl(kSquareWaveLowHigh, 10);
  pit.WriteCounter0(LowByte(33'916), 20);
  EXPECT_FALSE(pit.NextEdge(25)) << "no count yet: the counter waits";
  pit.WriteCounter0(HighByte(33'916), 30);
  EXPECT_EQ(pit.NextEdge(30), 30u + 33'916);
  EXPECT_EQ(pit.NextEdge(30 + 33'916), 30u + 2 * 33'916);
  EXPECT_TRUE(pit.EdgeAt(30 + 5 * 33'916));
  EXPECT_FALSE(pit.EdgeAt(30 + 5 * 33'916 + 1));
  EXPECT_FALSE(pit.EdgeAt(30));
}

TEST(Pit, CountZeroMeans65536AndIsTheBiosDefault) {
  Pit pit;
  EXPECT_EQ(pit.NextEdge(0), 65'536u);
  Program(pit, 0, 100);
  EXPECT_EQ(pit.NextEdge(100), 100u + 65'536);
}

TEST(Pit, OtherChannelsAreIgnored) {
  Pit pit;
  Program(pit, 1000, 0);
  pit.WriteControl(0xB6, 10);  // channel 2, the speaker
  EXPECT_EQ(pit.NextEdge(0), 1000u);
}

}  // namespace
}  // namespace ironbars::platform
