// The tick engine, driven through small test patterns on the card's timer.
#include <gtest/gtest.h>

#include "player_fixture.h"

namespace ironbars::audio::player {
namespace {

using testing::PlayerMachine;

// At the starting speed 6 row r is read on handler call 6 + 6r.
constexpr uint32_t RowCall(uint32_t row, uint32_t speed = 6) { return 6 + speed * row; }

// The handler runs every 20 ms at first and reads row 0 on its sixth call, which makes 120 ms.
TEST(TickEngine, TheFirstRowIsRead120MsAfterTheStart) {
  PlayerMachine m;
  m.Orders({0});
  m.Cell(0, 0, 0, 3, 428);
  platform::MachineTime started = 0;
  platform::MachineTime triggered = 0;
  m.player.SetWriteObserver([&](const CardWrite& w) {
    // Sample 3 does not loop, so its start is a 0 in register 0x00. The interrupt check leaves out
    // writes made while the card is being prepared.
    if (w.reg == 0x00 && w.value == 0 && w.inInterrupt) triggered = m.pc.Now();
  });
  // The start time is taken after InitPlayer and just before StartPlayback, so the preparation is
  // not part of the measured time.
  m.Play(6, [&] { started = m.pc.Now(); });
  EXPECT_TRUE(m.card.Voice(0).Playing());
  EXPECT_NEAR(static_cast<double>(triggered - started) / platform::kPitInputHz, 0.120, 0.0001);
}

// Row 0 is read on call 6 and sets speed 0 at once, so rows 1 to 4 follow on calls 7 to 10, one
// each.
TEST(TickEngine, SpeedZeroMakesEveryTickARowTick) {
  PlayerMachine m;
  m.Orders({0});
  m.Cell(0, 0, 1, 0, 0, 0xF, 0x00);
  for (size_t row = 1; row < 5; ++row) m.Cell(0, row, 0, 3, 428);
  m.Play(RowCall(0) + 4);
  EXPECT_EQ(m.player.state.speed, 0);
  EXPECT_EQ(m.TriggerTicks(), (std::vector<uint32_t>{7, 8, 9, 10}));
}

// 1812 is above the highest period accepted for a note, so the cell counts as having neither note
// nor sample, while its effect still sets volume 0x20 and writes it to the voice.
TEST(TickEngine, APeriodAbove1712KeepsOnlyItsEffect) {
  PlayerMachine m;
  m.Orders({0});
  m.Cell(0, 0, 2, 5, 1812, 0xC, 0x20);
  m.Play(RowCall(0));
  EXPECT_TRUE(m.TriggerTicks(2).empty());
  EXPECT_EQ(m.player.channels[2].sample, 0) << "the sample number is dropped too";
  EXPECT_EQ(m.player.channels[2].volume, 0x20);
  EXPECT_EQ(m.ValuesOnTick(0x09, RowCall(0), 2), std::vector<uint16_t>{VolumeTable[0x20]});
}

// Sample 0 in row 1 means no new sample, so the channel goes on with sample 9 and its volume of
// 17. The address range at the end is that of sample 9 and shows which data the voice is playing.
TEST(TickEngine, ANoteWithoutASamplePlaysTheChannelsLastSampleAtItsVolume) {
  PlayerMachine m;
  m.Orders({0});
  m.Cell(0, 0, 0, 9, 428);  // sample 9: default volume 17
  m.Cell(0, 1, 0, 0, 214);
  m.Play(RowCall(1));
  EXPECT_EQ(m.TriggerTicks(), (std::vector<uint32_t>{RowCall(0), RowCall(1)}));
  EXPECT_EQ(m.player.channels[0].volume, 17);
  EXPECT_EQ(m.card.Voice(0).Address() >= 37'374 && m.card.Voice(0).Address() <= 39'473, true);
}

// The voice keeps playing sample 3 although the channel now holds 9, which is the sample the next
// note without a number will use. The new volume takes effect at once.
TEST(TickEngine, ASampleWithoutANoteSetsTheVolumeButDoesNotRestart) {
  PlayerMachine m;
  m.Orders({0});
  m.Cell(0, 0, 0, 3, 428);
  m.Cell(0, 1, 0, 9, 0);
  m.Play(RowCall(1));
  EXPECT_EQ(m.TriggerTicks(), std::vector<uint32_t>{RowCall(0)});
  EXPECT_EQ(m.player.channels[0].sample, 9);
  EXPECT_EQ(m.player.channels[0].volume, 17);
  EXPECT_EQ(m.ValuesOnTick(0x09, RowCall(1)), std::vector<uint16_t>{VolumeTable[17]});
}

// The note in row 1 only becomes the target. Play stops on the row's own tick, before the first
// step of 16 would take the period to 412.
TEST(TickEngine, ANoteWithTonePortamentoIsNotRestarted) {
  PlayerMachine m;
  m.Orders({0});
  m.Cell(0, 0, 0, 3, 428);
  m.Cell(0, 1, 0, 3, 214, 0x3, 0x10);
  m.Play(RowCall(1));
  EXPECT_EQ(m.TriggerTicks(), std::vector<uint32_t>{RowCall(0)});
  EXPECT_EQ(m.player.channels[0].period, 428) << "unchanged at row time";
  EXPECT_EQ(m.player.channels[0].portamentoTarget, 214);
}

// The channel's sample is still 0, so there is nothing to play, even though the period is valid.
TEST(TickEngine, ANoteOnAChannelThatNeverHadASamplePlaysNothing) {
  PlayerMachine m;
  m.Orders({0});
  m.Cell(0, 0, 0, 0, 428);
  m.Play(RowCall(1));
  EXPECT_TRUE(m.TriggerTicks().empty());
  EXPECT_FALSE(m.card.Voice(0).Playing());
}

struct JumpCase {
  const char* name;
  std::vector<std::array<uint8_t, 3>> cells;  // channel, effect, parameter on row 0 of position 0
  uint16_t position;
  uint16_t row;
};

class TickEngineJump : public ::testing::TestWithParam<JumpCase> {};

// The target row is read on the very next row call. The stored row has already moved on by one at
// that point, hence the + 1.
TEST_P(TickEngineJump, ContinuesWhereTheRowSays) {
  PlayerMachine m;
  m.Orders({0, 1, 2, 3, 4, 5, 6});
  for (const auto& [channel, effect, parameter] : GetParam().cells) m.Cell(0, 0, channel, 0, 0, effect, parameter);
  m.Play(RowCall(1));  // the row after the break
  EXPECT_EQ(m.player.state.orderPosition, GetParam().position);
  EXPECT_EQ(m.player.state.row, GetParam().row + 1);
}

// A break alone goes to the next position, and its parameter is read as decimal digits, so 0x25 is
// row 25. Together with a jump, the jump gives the position and the break gives the row, whichever
// channel comes first. Position 40 lies past the end of the song and becomes 0.
INSTANTIATE_TEST_SUITE_P(Rows, TickEngineJump,
                         ::testing::Values(JumpCase{"BreakRowIsDecimal", {{1, 0xD, 0x25}}, 1, 25},
                                           JumpCase{"JumpThenBreak", {{0, 0xB, 5}, {3, 0xD, 0x10}}, 5, 10},
                                           JumpCase{"BreakThenJump", {{0, 0xD, 0x10}, {3, 0xB, 5}}, 5, 10},
                                           JumpCase{"JumpPastTheSongGoesToZero", {{2, 0xB, 40}, {3, 0xD, 0x05}}, 0, 5}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The break first leads to position 1, but row 70 is past the end of a pattern, so reading goes on
// at row 0 of position 2 and the stored row is then 1.
TEST(TickEngine, ABreakRowOf64OrMoreMovesOnToTheNextPosition) {
  PlayerMachine m;
  m.Orders({0, 1, 2, 3});
  m.Cell(0, 0, 0, 0, 0, 0xD, 0x70);  // row 70
  m.Play(RowCall(1));
  EXPECT_EQ(m.player.state.orderPosition, 2);
  EXPECT_EQ(m.player.state.row, 1);
}

TEST(TickEngine, TheSongWrapsAfterItsLastPosition) {
  PlayerMachine m;
  m.Play(5, [&] {
    // Set here because InitPlayer has just rewound the song. Row 64 marks position 29 as finished,
    // so the next row read has to move on to position 30, which wraps to 0.
    m.player.state.orderPosition = 29;
    m.player.state.row = 64;
  });
  m.pc.Run([&] {
    while (m.player.interruptCalls < 6) m.pc.In8(platform::port::kInputStatus1);
  });
  EXPECT_EQ(m.player.state.orderPosition, 0);
  EXPECT_EQ(m.player.state.row, 1);
}

// Row 0 takes two passes of six ticks, on calls 6 to 17, so row 1 is read on call 18, which is
// RowCall(2). The second pass begins on call 12 and must not start the note again.
TEST(TickEngine, APatternDelayHoldsTheRowAndTriggersOnlyOnItsFirstPass) {
  PlayerMachine m;
  m.Orders({0});
  m.Cell(0, 0, 0, 3, 428);
  m.Cell(0, 0, 2, 0, 0, 0xE, 0xE2);  // play the row twice
  m.Cell(0, 1, 0, 3, 214);
  m.Play(RowCall(2));
  EXPECT_EQ(m.TriggerTicks(), (std::vector<uint32_t>{RowCall(0), RowCall(2)}));
}

// Parameter 0x60 marks row 0 as the start, and 0x62 goes back to it twice, so row 0 is read on
// calls 6, 18 and 30.
TEST(TickEngine, APatternLoopPlaysItsRowsAgain) {
  PlayerMachine m;
  m.Orders({0});
  m.Cell(0, 0, 1, 0, 0, 0xE, 0x60);  // loop start
  m.Cell(0, 0, 0, 3, 428);
  m.Cell(0, 1, 1, 0, 0, 0xE, 0x62);  // back twice
  m.Play(RowCall(7));
  // Rows 0-1 three times, then row 2 on.
  EXPECT_EQ(m.TriggerTicks(), (std::vector<uint32_t>{RowCall(0), RowCall(2), RowCall(4)}));
  // Six row reads go to the loop, so RowCall(6) reads row 2 and RowCall(7) reads row 3, which
  // leaves the stored row at 4.
  EXPECT_EQ(m.player.state.row, 4);
}

}  // namespace
}  // namespace ironbars::audio::player
