// Voice output: a channel's note, pitch and loudness as writes to its voice.
#include <gtest/gtest.h>

#include "player_fixture.h"

namespace ironbars::audio::player {
namespace {

using testing::PlayerMachine;

// Calls the voice functions directly, without a song or timer ticks, and checks either the exact
// register writes or the state of the card's voice afterwards. The calls run inside the machine's
// Run and come after InitPlayer, whose own writes are recorded too. RegisterWrites therefore takes
// a starting index and returns just the register and value pairs recorded from there on.
// TriggerNote takes the voice, the sample number less one, the volume and the period, so 7 means
// sample 8.
std::vector<std::pair<uint8_t, uint16_t>> RegisterWrites(const PlayerMachine& m, size_t from) {
  std::vector<std::pair<uint8_t, uint16_t>> out;
  for (size_t i = from; i < m.writes.size(); ++i) out.emplace_back(m.writes[i].reg, m.writes[i].value);
  return out;
}

// The order matters: the voice is stopped and silenced before its addresses change, so it never
// plays from a half-written position, and it is started only once its addresses and frequency are
// in place.
TEST(TriggerNote, StopsTheVoiceThenWritesTheSampleAndStartsIt) {
  PlayerMachine m;
  m.pc.Run([&] {
    m.player.InitPlayer();
    const size_t from = m.writes.size();
    m.player.TriggerNote(2, 7, 64, 428);                                          // sample 8 on voice 2
    const std::vector<std::pair<uint8_t, uint16_t>> expected{{0x00, 2},           // stop
                                                             {0x09, 0},           // volume 0
                                                             {0x04, 34421 >> 7},  // end
                                                             {0x05, (34421 & 0x7F) << 9},
                                                             {0x02, 32894 >> 7},  // loop start
                                                             {0x03, (32894 & 0x7F) << 9},
                                                             {0x0A, 31260 >> 7},  // position
                                                             {0x0B, (31260 & 0x7F) << 9},
                                                             {0x08, 0xFF},  // ramp to the volume's upper byte
                                                             {0x07, 1},
                                                             {0x06, 0x3F},
                                                             {0x01, 192},  // period 428
                                                             {0x00, 8},    // play looped
                                                             {0x0D, 0}};   // ramp up
    // Comparing the whole list also fails on an extra, missing or reordered write, not just on a
    // wrong value.
    EXPECT_EQ(RegisterWrites(m, from), expected);
    for (size_t i = from; i < m.writes.size(); ++i) EXPECT_EQ(m.writes[i].voice, 2);
  });
}

TEST(TriggerNote, Sample8PlaysToItsEndThenLoopsFromItsLoopStart) {
  PlayerMachine m;
  uint32_t lowest = UINT32_MAX;
  uint32_t highest = 0;
  uint32_t lowestAfterWrap = UINT32_MAX;
  bool wrapped = false;
  m.pc.Run([&] {
    m.player.InitPlayer();
    // Period 113 gives frequency 728, almost four times that of 428, so the voice gets past the
    // end of the sample within the 600 reads.
    m.player.TriggerNote(0, 7, 64, 113);
    uint32_t previous = m.card.Voice(0).Address();
    for (int i = 0; i < 600; ++i) {
      m.pc.In8(platform::port::kInputStatus1);
      const uint32_t a = m.card.Voice(0).Address();
      lowest = std::min(lowest, a);
      highest = std::max(highest, a);
      // The address only falls when the voice jumps back to its loop start. The flag is set before
      // the next line, so the first address after the jump is counted as well.
      if (a < previous) wrapped = true;
      if (wrapped) lowestAfterWrap = std::min(lowestAfterWrap, a);
      previous = a;
    }
  });
  EXPECT_TRUE(wrapped);
  EXPECT_GE(lowest, 31'260u);
  EXPECT_LE(highest, 34'421u);
  EXPECT_GE(lowestAfterWrap, 32'894u);
  EXPECT_TRUE(m.card.Voice(0).Playing());
}

// Frequency 0 leaves the voice with no step to advance by, so its address must be the same after
// time has passed.
TEST(TriggerNote, APeriodBelow56IsSilentAndHoldsItsPlace) {
  PlayerMachine m;
  m.pc.Run([&] {
    m.player.InitPlayer();
    m.player.TriggerNote(0, 2, 64, 55);
    const uint32_t at = m.card.Voice(0).Address();
    for (int i = 0; i < 50; ++i) m.pc.In8(platform::port::kInputStatus1);
    EXPECT_EQ(m.card.Voice(0).frequency, 0);
    EXPECT_EQ(m.card.Voice(0).Address(), at);
  });
}

TEST(TriggerNote, ASampleOffsetPastTheEndLeavesTheVoiceStopped) {
  PlayerMachine m;
  m.pc.Run([&] {
    m.player.InitPlayer();
    // Set after InitPlayer and directly in the state, in units of 128 bytes: 64 units are 8,192
    // bytes.
    m.player.state.sampleOffset = 2 * 0x20;  // 8 KiB into the 364-byte sample 2
    m.player.TriggerNote(0, 1, 64, 428);
    EXPECT_FALSE(m.card.Voice(0).Playing());
    m.player.state.sampleOffset = 2 * 0x10;  // 4 KiB into the 8,000-byte sample 3
    m.player.TriggerNote(0, 2, 64, 428);
    EXPECT_TRUE(m.card.Voice(0).Playing());
    // The whole start address is kept, including the part below 128: 4326 + 4096 = 8422.
    EXPECT_EQ(m.card.Voice(0).Address(), 4326u + 4096u);
  });
}

struct VolumeCase {
  uint8_t volume;
  uint16_t written;
};

// Volumes above 64 are played as 64, so 65 and 255 both give 0xFFF0. The ramp has to be stopped as
// well, or one still running from a trigger would move the volume away from the written value.
TEST(SetVoiceVolume, WritesTheLogarithmicVolumeAndStopsTheRamp) {
  for (const VolumeCase& c : {VolumeCase{0, 0x0000}, VolumeCase{32, 0xEFC0}, VolumeCase{64, 0xFFF0},
                              VolumeCase{65, 0xFFF0}, VolumeCase{255, 0xFFF0}}) {
    PlayerMachine m;
    m.pc.Run([&] {
      m.player.InitPlayer();
      m.player.SetVoiceVolume(1, c.volume);
    });
    EXPECT_EQ(m.card.Voice(1).volume, c.written) << int{c.volume};
    EXPECT_NE(m.card.Voice(1).volumeControl & platform::kRampStop, 0);
  }
}

// Halving the period from 428 to 214 doubles the frequency from 192 to 384. The position must not
// move, since a slide or vibrato would otherwise restart the note on each step.
TEST(SetVoicePeriod, ChangesOnlyThePitch) {
  PlayerMachine m;
  m.pc.Run([&] {
    m.player.InitPlayer();
    m.player.TriggerNote(3, 2, 40, 428);
    const uint32_t position = m.card.Voice(3).position;
    m.player.SetVoicePeriod(3, 214);
    EXPECT_EQ(m.card.Voice(3).frequency, 384);
    EXPECT_EQ(m.card.Voice(3).position, position);
    EXPECT_TRUE(m.card.Voice(3).Playing());
  });
}

}  // namespace
}  // namespace ironbars::audio::player
