// The keyboard as the intro meets it at the controller's data port: one byte
// at a time, the next held in the keyboard until the port has been read.
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/pc.h"
#include "platform/ports.h"

namespace ironbars::platform {
namespace {

constexpr uint8_t kPressA = 0x1E;
constexpr uint8_t kReleaseA = 0x9E;
constexpr uint8_t kKeyboardVector = 0x09;

class KeyboardPort : public ::testing::Test {
 protected:
  uint8_t Read() { return pc.In8(port::kKeyboardData); }
  // Lets machine time run to `t` without touching the data port.
  void RunTo(MachineTime t) { ASSERT_TRUE(pc.IdleUntil(t)); }

  VirtualClock clock;
  Pc pc{clock};
};

TEST_F(KeyboardPort, PressAndReleaseTogetherAreBothReadTheReleaseAMillisecondAfterThePress) {
  pc.PostKey(kPressA);
  pc.PostKey(kReleaseA);
  RunTo(50'000);  // long unread: the press stays in the port, the release in the keyboard
  EXPECT_EQ(pc.KeyboardData(), kPressA);
  EXPECT_EQ(Read(), kPressA);
  const MachineTime readAt = pc.Now();
  EXPECT_EQ(Read(), kPressA) << "read again at once: the release is still on its way";
  RunTo(readAt + kKeyboardByteClocks - 1);
  EXPECT_EQ(Read(), kPressA) << "a clock before the transfer ends";
  RunTo(readAt + kKeyboardByteClocks);
  EXPECT_EQ(Read(), kReleaseA);
  RunTo(readAt + 10 * kKeyboardByteClocks);
  EXPECT_EQ(Read(), kReleaseA) << "the last byte stays readable";
}

TEST_F(KeyboardPort, ScheduledCodesQueueLikePostedOnes) {
  pc.ScheduleKey(10'000, kScanEscape);
  pc.ScheduleKey(10'000, kScanEscape | kScanReleaseBit);
  RunTo(9'999);
  EXPECT_EQ(Read(), 0) << "nothing before its time";
  RunTo(10'000);
  EXPECT_EQ(Read(), kScanEscape);
  RunTo(10'000 + kKeyboardByteClocks);
  EXPECT_EQ(Read(), kScanEscape | kScanReleaseBit);
}

TEST_F(KeyboardPort, EachByteRaisesLineOneAndAHandlerReadsThemInOrder) {
  std::vector<std::pair<MachineTime, uint8_t>> seen;
  pc.WriteVector(kKeyboardVector, pc.RegisterHandler([&] {
    seen.emplace_back(pc.Now(), pc.In8(port::kKeyboardData));
    pc.Out8(port::kPicMasterCommand, kEndOfInterrupt);
  }));
  pc.Out8(port::kPicMasterMask, 0xFD);                       // only the keyboard's line
  const std::vector<uint8_t> typed{0x2A, 0x1E, 0x9E, 0xAA};  // Shift, A, release A, release Shift
  for (uint8_t code : typed) pc.PostKey(code);
  RunTo(100'000);
  ASSERT_EQ(seen.size(), typed.size());
  for (size_t i = 0; i < typed.size(); ++i) {
    EXPECT_EQ(seen[i].second, typed[i]) << "byte " << i;
    if (i > 0) {
      EXPECT_EQ(seen[i].first - seen[i - 1].first, kKeyboardByteClocks) << "byte " << i;
    }
  }
}

TEST_F(KeyboardPort, TheKeyboardHoldsSixteenBytesBehindTheUnreadOne) {
  for (int i = 0; i < 20; ++i) pc.PostKey(static_cast<uint8_t>(0x10 + i));
  std::vector<uint8_t> read;
  for (int i = 0; i < 20; ++i) {
    read.push_back(Read());
    RunTo(pc.Now() + kKeyboardByteClocks);
  }
  std::vector<uint8_t> expected;
  for (size_t i = 0; i <= kKeyboardBufferBytes; ++i) expected.push_back(static_cast<uint8_t>(0x10 + i));
  expected.resize(20, expected.back());  // the rest were lost: the port keeps the last byte
  EXPECT_EQ(read, expected);
}

}  // namespace
}  // namespace ironbars::platform
