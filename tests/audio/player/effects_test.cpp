// Each effect's behaviour at its edges, through small test patterns.
#include <gtest/gtest.h>

#include "player_fixture.h"

namespace ironbars::audio::player {
namespace {

using testing::PlayerMachine;

// Writes short patterns into a simulated machine, runs the player for an exact number of handler
// calls, then checks two things: the register writes recorded for a voice on a given call, and the
// state the player is left in. RowCall turns a row number into the call that reads it: at speed 6,
// row 0 is call 6 and row 1 is call 12, so RowCall(0) + 1 to RowCall(0) + 5 are the later ticks of
// row 0. Cells must be filled in before Play, because Play prepares the card, starts the song and
// returns only when the requested call has been reached.
constexpr uint32_t RowCall(uint32_t row, uint32_t speed = 6) { return 6 + speed * row; }

// A note on row 0 with an effect; returns the frequencies written to voice 0
// on each of the row's ticks.
std::vector<std::vector<uint16_t>> FrequenciesPerTick(PlayerMachine& m, uint32_t ticks) {
  // The row's own tick counts as the first, so six ticks end at call 6 + 6 - 1 = 11, just before
  // row 1 is read on call 12.
  m.Play(RowCall(0) + ticks - 1);
  std::vector<std::vector<uint16_t>> out;
  // An inner list is empty when the handler wrote no frequency on that tick, so index t stays the
  // distance from the row's tick.
  for (uint32_t t = 0; t < ticks; ++t) out.push_back(m.ValuesOnTick(0x01, RowCall(0) + t));
  return out;
}

// Channel 1 carries the arpeggio, so voice 1 is inspected. Parameter 0x04 gives rises 0 and 4:
// entry 0 of the arpeggio table is 0x10000 and leaves 428 as it is, while entry 4 gives (428 *
// 0xCAC4) >> 16 = 338.
TEST(Effect0Arpeggio, PlaysBaseThenTheTwoRisesInTurn) {
  PlayerMachine m;
  m.Orders({0});
  m.Cell(0, 0, 0, 1, 0, 0xF, 3);  // speed 3
  m.Cell(0, 0, 1, 3, 428, 0x0, 0x04);
  const auto f = [](uint16_t period) { return PeriodFrequencyTable[period]; };
  // Speed 3 already applies to the row that sets it, so row 0 covers calls 6 to 8 and the run goes
  // on past it.
  m.Play(RowCall(0) + 5);
  EXPECT_EQ(m.ValuesOnTick(0x01, RowCall(0), 1), std::vector<uint16_t>{f(428)}) << "the trigger";
  EXPECT_EQ(m.ValuesOnTick(0x01, RowCall(0) + 1, 1), std::vector<uint16_t>{f(428)}) << "x = 0";
  EXPECT_EQ(m.ValuesOnTick(0x01, RowCall(0) + 2, 1), std::vector<uint16_t>{f((428 * 0xCAC4) >> 16)});
}

// Entry 15 of the arpeggio table is 0x10000, a factor of one, so ticks that use it write the same
// frequency as ticks that use the base note.
TEST(Effect0Arpeggio, EntryFifteenIsNoRise) {
  PlayerMachine m;
  m.Orders({0});
  m.Cell(0, 0, 0, 3, 428, 0x0, 0x0F);
  const auto ticks = FrequenciesPerTick(m, 6);
  for (uint32_t t = 1; t < 6; ++t) EXPECT_EQ(ticks[t], std::vector<uint16_t>{PeriodFrequencyTable[428]}) << t;
}

struct SlideCase {
  const char* name;
  uint16_t period;
  uint8_t effect;
  uint8_t parameter;
  // The channel's period after a single slide step, on the tick after the row's own.
  uint16_t firstLaterPeriod;
};

class PortamentoLimits : public ::testing::TestWithParam<SlideCase> {};

// Two ticks are enough: the row's tick plays the note at its written period, and the next one
// makes the first slide step. Both the frequency sent to the voice and the stored period must show
// the limited value.
TEST_P(PortamentoLimits, StopAtTheirLimits) {
  const SlideCase& c = GetParam();
  PlayerMachine m;
  m.Orders({0});
  m.Cell(0, 0, 0, 3, c.period, c.effect, c.parameter);
  const auto ticks = FrequenciesPerTick(m, 2);
  EXPECT_EQ(ticks[1], std::vector<uint16_t>{PeriodFrequencyTable[c.firstLaterPeriod]});
  EXPECT_EQ(m.player.channels[0].period, c.firstLaterPeriod);
}

// Effect 1 lowers the period and effect 2 raises it. From 1712 a step of 1 would give 1713, but
// the result is 908; from 60 it would give 59, but the result is 113. The two cases from 428 stay
// inside those limits and move by exactly 16.
INSTANTIATE_TEST_SUITE_P(Slides, PortamentoLimits,
                         ::testing::Values(SlideCase{"DownFrom1712", 1712, 0x2, 0x01, 908},
                                           SlideCase{"UpFrom60", 60, 0x1, 0x01, 113},
                                           SlideCase{"UpBy16", 428, 0x1, 0x10, 412},
                                           SlideCase{"DownBy16", 428, 0x2, 0x10, 444}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The row's own tick does not slide. From 428 in steps of 10 the later ticks give 418 and 408, and
// the third would give 398 but stops at the target, 400.
TEST(Effect3TonePortamento, MovesTowardTheTargetAndStopsThere) {
  PlayerMachine m;
  m.Orders({0});
  m.Cell(0, 0, 0, 3, 428);
  m.Cell(0, 1, 0, 0, 400, 0x3, 10);
  m.Play(RowCall(1) + 5);
  EXPECT_EQ(m.player.channels[0].period, 400);
  EXPECT_EQ(m.ValuesOnTick(0x01, RowCall(1) + 1), std::vector<uint16_t>{PeriodFrequencyTable[418]});
  EXPECT_EQ(m.ValuesOnTick(0x01, RowCall(1) + 3), std::vector<uint16_t>{PeriodFrequencyTable[400]});
  EXPECT_TRUE(m.ValuesOnTick(0x01, RowCall(1) + 4).empty()) << "at the target nothing is written";
}

TEST(Effect4Vibrato, NeverGoesBelowPeriod108) {
  // A lower period means a higher frequency, so the floor on the period is checked as a ceiling on
  // the frequency. The trigger plays the unlimited period 100 and would exceed that ceiling, so
  // its tick is left out. Comparing for equality also proves that the vibrato reaches the limit.
  PlayerMachine m;
  m.Orders({0});
  m.Cell(0, 0, 0, 3, 100, 0x4, 0xFF);
  for (size_t row = 1; row < 8; ++row) m.Cell(0, row, 0, 0, 0, 0x4, 0x00);
  m.Play(RowCall(7) + 5);
  uint16_t highest = 0;
  for (const CardWrite& w : m.Writes(0x01))
    if (w.tick != RowCall(0)) highest = std::max(highest, w.value);  // the vibrato's, not the trigger's
  EXPECT_EQ(highest, PeriodFrequencyTable[108]);
  EXPECT_EQ(m.player.channels[0].period, 100) << "the period itself is not changed";
}

// Row 1 is empty, yet its tick must write the frequency of 428 once; otherwise the voice would
// stay at the last pitch the vibrato gave it.
TEST(Effect4Vibrato, ItsEndWritesThePeriodBack) {
  PlayerMachine m;
  m.Orders({0});
  m.Cell(0, 0, 0, 3, 428, 0x4, 0x88);
  m.Play(RowCall(1));
  EXPECT_EQ(m.ValuesOnTick(0x01, RowCall(1)), std::vector<uint16_t>{PeriodFrequencyTable[428]});
}

TEST(Effect9SampleOffset, StartsTheNoteFurtherInAndRemembersTheOffset) {
  PlayerMachine m;
  m.Orders({0});
  m.Cell(0, 0, 0, 3, 428, 0x9, 0x10);
  m.Cell(0, 1, 0, 3, 428, 0x9, 0x00);
  m.Play(RowCall(1));
  const auto positions = m.Writes(0x0A);
  // An assertion that ends the test here keeps the indexing below within the list.
  ASSERT_EQ(positions.size(), 2u);
  // Register 0x0A takes an address divided by 128. Sample 3 starts at 4326, which gives 33, and
  // parameter 0x10 stands for 4096 bytes, which adds 32, so the value is 65.
  EXPECT_EQ(positions[0].value, (4326 >> 7) + 0x20);
  EXPECT_EQ(positions[1].value, (4326 >> 7) + 0x20) << "9 00 uses the last offset";
}

// The upper digit of the parameter raises the volume and the lower one reduces it, on the five
// ticks after the row's own. Going up, 17 becomes 32, 47, 62 and then 64 instead of 77; going
// down, it becomes 12, 7, 2 and then 0 instead of -3. The fifth tick shows that the limit holds.
TEST(EffectAVolumeSlide, ClimbsTo64AndFallsTo0) {
  PlayerMachine up;
  up.Orders({0});
  up.Cell(0, 0, 0, 9, 428, 0xA, 0xF0);  // volume 17, +15 a tick
  up.Play(RowCall(0) + 5);
  EXPECT_EQ(up.player.channels[0].volume, 64);
  PlayerMachine down;
  down.Orders({0});
  down.Cell(0, 0, 0, 9, 428, 0xA, 0x05);
  down.Play(RowCall(0) + 5);
  EXPECT_EQ(down.player.channels[0].volume, 0);
}

TEST(EffectCSetVolume, AboveSixtyFourIsPlayedAs64) {
  PlayerMachine m;
  m.Orders({0});
  m.Cell(0, 0, 0, 3, 428, 0xC, 0x50);
  m.Play(RowCall(0));
  // The channel keeps the unlimited 80; the limit of 64 is applied only on the way to the voice.
  EXPECT_EQ(m.player.channels[0].volume, 0x50);
  EXPECT_EQ(m.ValuesOnTick(0x08, RowCall(0)), std::vector<uint16_t>{0xFF}) << "the trigger ramps to volume 64";
}

struct ExtendedCounterCase {
  const char* name;
  uint8_t parameter;
  std::vector<uint32_t> triggersAfterRow;  // later ticks (1-5) that restart the note
};

class RetriggerAndDelay : public ::testing::TestWithParam<ExtendedCounterCase> {};

// The upper digit of the parameter picks retrigger (9) or delay (D), and the lower one is the tick
// count. The row's own tick is filtered out, because a retriggered note also starts there while a
// delayed one does not.
TEST_P(RetriggerAndDelay, RestartTheNoteOnTheirTicks) {
  const ExtendedCounterCase& c = GetParam();
  PlayerMachine m;
  m.Orders({0});
  m.Cell(0, 0, 0, 3, 428, 0xE, c.parameter);
  m.Play(RowCall(0) + 5);
  std::vector<uint32_t> later;
  for (uint32_t t : m.TriggerTicks())
    if (t > RowCall(0)) later.push_back(t - RowCall(0));
  EXPECT_EQ(later, c.triggersAfterRow);
}

INSTANTIATE_TEST_SUITE_P(Counters, RetriggerAndDelay,
                         ::testing::Values(ExtendedCounterCase{"RetriggerEvery2", 0x92, {2, 4}},
                                           ExtendedCounterCase{"RetriggerEveryTickAtZero", 0x90, {1, 2, 3, 4, 5}},
                                           ExtendedCounterCase{"DelayBy3", 0xD3, {3}},
                                           ExtendedCounterCase{"DelayZeroNeverPlays", 0xD0, {}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Covers the row's own tick for a delayed note, which the parameterised test above filters out.
TEST(EffectEDNoteDelay, DoesNotPlayOnTheRowTick) {
  PlayerMachine m;
  m.Orders({0});
  m.Cell(0, 0, 0, 3, 428, 0xE, 0xD3);
  m.Play(RowCall(0) + 5);
  for (uint32_t t : m.TriggerTicks()) EXPECT_NE(t, RowCall(0));
}

TEST(EffectECNoteCut, SilencesOnItsTickButZeroNeverCuts) {
  PlayerMachine m;
  m.Orders({0});
  m.Cell(0, 0, 0, 3, 428, 0xE, 0xC2);
  m.Cell(0, 0, 1, 3, 428, 0xE, 0xC0);
  m.Play(RowCall(0) + 5);
  EXPECT_EQ(m.ValuesOnTick(0x09, RowCall(0) + 2, 0), std::vector<uint16_t>{0});
  EXPECT_EQ(m.player.channels[0].volume, 64) << "the channel volume stays";
  // The trigger itself writes volume 0 to register 0x09, so voice 1 does have writes there; what
  // matters is that none comes after the row's tick.
  for (const CardWrite& w : m.Writes(0x09, 1)) EXPECT_TRUE(w.tick == RowCall(0)) << w.tick;
}

TEST(EffectFineSlides, MoveOnceOnTheRow) {
  PlayerMachine m;
  m.Orders({0});
  m.Cell(0, 0, 0, 3, 428, 0xE, 0x15);  // fine up 5
  m.Cell(0, 0, 1, 9, 428, 0xE, 0xA4);  // fine volume up 4
  m.Cell(0, 0, 2, 3, 900, 0xE, 0x2F);  // fine down 15, stops at 908
  // Running through all six ticks of the row would expose a slide that repeats: a second step
  // would already take 428 to 418 instead of 423.
  m.Play(RowCall(0) + 5);
  EXPECT_EQ(m.player.channels[0].period, 423);
  EXPECT_EQ(m.player.channels[1].volume, 21);
  EXPECT_EQ(m.player.channels[2].period, 908);
}

struct SpeedCase {
  const char* name;
  uint8_t parameter;
  uint16_t speed;
  TickTimer timer;
};

class EffectFSpeed : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(EffectFSpeed, SetsTheSpeedBelow48AndTheTempoFromIt) {
  const SpeedCase& c = GetParam();
  PlayerMachine m;
  m.Orders({0});
  m.Cell(0, 0, 0, 0, 0, 0xF, c.parameter);
  m.Play(RowCall(0));
  EXPECT_EQ(m.player.state.speed, c.speed);
  EXPECT_EQ(m.player.state.tickTimer, c.timer);
}

// 47 and 48 lie on either side of the split between speed and tempo. A speed leaves the timer at
// {1, 6}, and a tempo leaves the speed at 6. For 48 the timer is {2, 92}: 164 steps of 320
// microseconds, or 52.5 ms, against the ideal 2.5 / 48 = 52.1 ms.
INSTANTIATE_TEST_SUITE_P(Values, EffectFSpeed,
                         ::testing::Values(SpeedCase{"Zero", 0x00, 0, {1, 6}}, SpeedCase{"Speed47", 0x2F, 47, {1, 6}},
                                           SpeedCase{"Tempo48", 0x30, 6, {2, 92}},
                                           SpeedCase{"Tempo125", 0x7D, 6, {2, 193}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Voice -1 selects the writes that belong to no voice. The change also moves from one timer to the
// other, so the old count appears in register 0x46 and the new one in 0x47.
TEST(EffectFSpeed, ATempoTakesEffectFromTheNextTick) {
  PlayerMachine m;
  m.Orders({0});
  m.Cell(0, 0, 0, 0, 0, 0xF, 0x7D);
  m.Play(RowCall(0) + 1);
  EXPECT_EQ(m.ValuesOnTick(0x46, RowCall(0), -1), std::vector<uint16_t>{6}) << "the row's own tick is still 20 ms";
  EXPECT_EQ(m.ValuesOnTick(0x47, RowCall(0) + 1, -1), std::vector<uint16_t>{193});
}

}  // namespace
}  // namespace ironbars::audio::player
