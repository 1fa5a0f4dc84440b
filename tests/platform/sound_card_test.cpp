// The card model at its ports, as the intro's player and synthesizer drive it.
#include "platform/sound_card.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/recorders.h"

namespace ironbars::platform {
namespace {

using namespace card_port;
using namespace card_reg;

// A card driven through its ports, with time run in whole output samples.
struct Card {
  Card() {
    card.SetAudioSink(&sink);
    card.SetIrqRaiser([this](uint8_t line) { raised.push_back({card.SamplesRendered(), line}); });
    Out(kMixControl, 0x4B);
    Out(kIrqDmaControl, 2);  // IRQ 5
    Out(kMixControl, 0x09);  // line out on
    Write8(kReset, 7);
  }
  void Out(uint16_t offset, uint8_t value) { card.Out8(offset, value); }
  void Write8(uint8_t reg, uint8_t value) {
    card.Out8(kRegisterSelect, reg);
    card.Out8(kDataHigh, value);
  }
  void Write16(uint8_t reg, uint16_t value) {
    card.Out8(kRegisterSelect, reg);
    card.Out16(kDataLow, value);
  }
  void Poke(uint32_t address, uint8_t value) {
    Write16(kMemoryAddressLow, static_cast<uint16_t>(address & 0xFFFF));
    Write8(kMemoryAddressHigh, static_cast<uint8_t>(address >> 16));
    card.Out8(kMemoryData, value);
  }
  void Voice(uint8_t v) { card.Out8(kVoiceSelect, v); }
  void Address(uint8_t highReg, uint32_t address) {
    Write16(highReg, static_cast<uint16_t>(address >> 7));
    Write16(static_cast<uint8_t>(highReg + 1), static_cast<uint16_t>((address & 0x7F) << 9));
  }
  // Plays voice 0 from `start` to `end` at one byte per output sample.
  void Play(uint32_t start, uint32_t loopStart, uint32_t end, bool looped, uint16_t frequency = 1024) {
    Voice(0);
    Address(kLoopStartHigh, loopStart);
    Address(kEndHigh, end);
    Address(kPositionHigh, start);
    Write16(kFrequency, frequency);
    Write8(kPan, 7);
    Write16(kCurrentVolume, 0xFFF0);
    Write8(kVoiceControl, looped ? 8 : 0);
  }
  void RunSamples(uint64_t n) { card.RunUntil(SoundCard::TimeOfSample(card.SamplesRendered() + n)); }

  SoundCard card;
  testing::RecordingAudio sink;
  struct Raise {
    uint64_t sample;
    uint8_t line;
  };
  std::vector<Raise> raised;
};

TEST(SoundCardPorts, TheRegisterSelectReadsBackTheLastIndexWritten) {
  Card c;
  for (uint8_t index : {uint8_t{1}, uint8_t{0}, uint8_t{0x4C}}) {
    c.Out(kRegisterSelect, index);
    EXPECT_EQ(c.card.In8(kRegisterSelect), index);
  }
}

TEST(SoundCardPorts, MemoryIsWrittenAndReadAtTheAddressRegisters) {
  Card c;
  c.Poke(0x0F'1234, 0xAB);
  c.Poke(0x00'0001, 0x7F);
  EXPECT_EQ(c.card.Memory()[0x0F'1234], 0xAB);
  EXPECT_EQ(c.card.Memory()[1], 0x7F);
  EXPECT_EQ(c.card.In8(kMemoryData), 0x7F) << "the data port reads the addressed byte";
  c.Poke(0x1F'0000, 0x11);  // address bit 20 is beyond the 1 MiB: it wraps
  EXPECT_EQ(c.card.Memory()[0x0F'0000], 0x11);
}

TEST(SoundCardVoices, ALoopedVoiceTurnsBackAtItsEnd) {
  Card c;
  c.Play(0, 10, 19, true);
  std::vector<uint32_t> addresses;
  for (int i = 0; i < 32; ++i) {
    addresses.push_back(c.card.Voice(0).Address());
    c.RunSamples(1);
  }
  for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(addresses[i], i);
  EXPECT_EQ(addresses[20], 10u) << "after byte 19 the loop starts again at 10";
  EXPECT_EQ(addresses[30], 10u);
  EXPECT_TRUE(c.card.Voice(0).Playing());
}

TEST(SoundCardVoices, TheOvershootPastTheEndCarriesIntoTheLoop) {
  Card c;
  c.Play(0, 10, 19, true, 3 * 1024 + 512);  // 3.5 bytes per output sample
  c.RunSamples(6);                          // 21.0: one byte past the end
  EXPECT_EQ(c.card.Voice(0).Address(), 11u);
  c.RunSamples(1);  // 24.5 -> 14.5
  EXPECT_EQ(c.card.Voice(0).position, (14u << 9) + 256);
}

TEST(SoundCardVoices, AOneShotVoiceStopsAtItsEndAndThenAddsNothing) {
  Card c;
  for (uint32_t a = 0; a < 64; ++a) c.Poke(a, 100);
  c.Play(0, 0, 9, false);
  c.RunSamples(9);
  EXPECT_TRUE(c.card.Voice(0).Playing());
  c.RunSamples(1);
  EXPECT_FALSE(c.card.Voice(0).Playing());
  const size_t before = c.sink.samples.size();
  c.RunSamples(100);
  for (size_t i = before; i < c.sink.samples.size(); ++i) ASSERT_EQ(c.sink.samples[i], 0) << i;
}

struct RampCase {
  const char* name;
  uint8_t rate;
  uint8_t end;
  uint64_t samples;  // until the ramp stands at its end
};

class SoundCardRamp : public ::testing::TestWithParam<RampCase> {};

TEST_P(SoundCardRamp, ReachesItsEndAtTheRateItsRegisterGives) {
  const RampCase& r = GetParam();
  Card c;
  c.Play(0, 0, 1000, true);
  c.Write16(kCurrentVolume, 0);
  c.Write8(kRampStart, 1);
  c.Write8(kRampEnd, r.end);
  c.Write8(kRampRate, r.rate);
  c.Write8(kVolumeControl, 0);  // ramp up
  c.RunSamples(r.samples - 1);
  EXPECT_LT(c.card.Voice(0).volume, r.end << 8) << "one sample early";
  c.RunSamples(1);
  EXPECT_EQ(c.card.Voice(0).volume, r.end << 8);
  EXPECT_EQ(c.card.Voice(0).volumeControl & kRampStopped, kRampStopped);
  c.RunSamples(600);
  EXPECT_EQ(c.card.Voice(0).volume, r.end << 8) << "a ramp stops at its end";
}

// The 12-bit index climbs by the rate's low six bits once every 1, 8, 64 or
// 512 samples: 0xFF0 / 63 = 64.8, so 65 steps.
INSTANTIATE_TEST_SUITE_P(Rates, SoundCardRamp,
                         ::testing::Values(RampCase{"EverySample", 0x3F, 0xFF, 65},
                                           RampCase{"EveryEighth", 0x40 | 0x3F, 0xFF, 65 * 8},
                                           RampCase{"Slow", 0x80 | 0x20, 0x40, 32 * 64}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

void StartTimer(Card& c, uint8_t which, uint8_t count) {
  c.Write8(which == 1 ? kTimer1Count : kTimer2Count, count);
  c.Write8(card_reg::kTimerControl, which == 1 ? 0x04 : 0x08);
  c.Out(card_port::kTimerControl, 4);
  c.Out(kTimerData, which);
}

TEST(SoundCardTimers, Timer1WithCount6FiresEvery882Samples) {
  Card c;
  StartTimer(c, 1, 6);
  c.RunSamples(882 * 10);
  ASSERT_EQ(c.raised.size(), 10u);
  for (size_t i = 0; i < c.raised.size(); ++i) {
    EXPECT_EQ(c.raised[i].sample, 882 * (i + 1));
    EXPECT_EQ(c.raised[i].line, 5);
  }
  EXPECT_EQ(c.card.In8(kIrqStatus) & 0x04, 0x04);
  c.Out(kTimerData, 0x80);
  EXPECT_EQ(c.card.In8(kIrqStatus) & 0x0C, 0) << "0x80 clears the timer flags";
}

TEST(SoundCardTimers, Timer2KeepsItsPeriodWithoutDrift) {
  // Count 193: 63 steps of 320 us, 20.16 ms, 889.056 samples. Each IRQ comes
  // at the first sample at or after its expiry, and restarting the running
  // timer from the handler (as the player does every tick) keeps its phase.
  Card c;
  StartTimer(c, 2, 193);
  for (int tick = 1; tick <= 1000; ++tick) {
    c.card.RunUntil(*c.card.NextEvent());
    StartTimer(c, 2, 193);
  }
  ASSERT_EQ(c.raised.size(), 1000u);
  for (size_t i = 0; i < c.raised.size(); ++i) {
    const uint64_t k = i + 1;
    ASSERT_EQ(c.raised[i].sample, (k * 889'056 + 999) / 1000) << "tick " << k;
  }
}

TEST(SoundCardTimers, NoIrqWithoutTheTimerInterruptEnabled) {
  Card c;
  c.Write8(kTimer1Count, 6);
  c.Out(card_port::kTimerControl, 4);
  c.Out(kTimerData, 1);
  c.RunSamples(5000);
  EXPECT_TRUE(c.raised.empty());
}

TEST(SoundCardMix, AFullScaleVoiceAtTheLoudestVolumeDoesNotClip) {
  Card c;
  for (uint32_t a = 0; a < 256; ++a) c.Poke(a, a % 2 == 0 ? 0x7F : 0x80);  // +127, -128
  c.Play(0, 0, 255, true);
  c.RunSamples(1000);
  int peak = 0;
  for (int16_t s : c.sink.samples) peak = std::max(peak, std::abs(int{s}));
  EXPECT_LT(peak, 32767);
  EXPECT_GT(peak, 14000) << "about half of full scale near the centre";
  EXPECT_LT(peak, 19000);
}

// A sum at 2^32 times the 16-bit scale becomes its floor at that scale,
// saturated: negative sums round down, not toward zero, and only the high
// 32 bits decide.
TEST(SoundCardMix, TheOutputIsTheSumsFloorSaturatedTo16Bits) {
  constexpr int64_t kOne = int64_t{1} << 32;
  const struct {
    int64_t sum;
    int16_t output;
  } cases[] = {
      {0, 0},
      {kOne - 1, 0},
      {-1, -1},
      {-kOne, -1},
      {-kOne - 1, -2},
      {32767 * kOne + (kOne - 1), 32767},
      {32768 * kOne, 32767},
      {-32768 * kOne, -32768},
      {-32769 * kOne + (kOne - 1), -32768},
      {int64_t{1} << 52, 32767},
      {-(int64_t{1} << 52), -32768},
      {INT64_MAX, 32767},
      {INT64_MIN, -32768},
      // High words that a cut to 16 bits would turn into small values.
      {65541 * kOne, 32767},
      {-65531 * kOne, -32768},
      {(int64_t{1} << 30) * kOne, 32767},
  };
  for (const auto& c : cases) EXPECT_EQ(SaturatedOutput(c.sum), c.output) << "sum " << c.sum;
}

TEST(SoundCardMix, TheOutputIsSilentWithLineOutOffOrInReset) {
  Card c;
  for (uint32_t a = 0; a < 256; ++a) c.Poke(a, 0x60);
  c.Play(0, 0, 255, true);
  c.RunSamples(10);
  EXPECT_NE(c.sink.samples.back(), 0);
  c.Out(kMixControl, 0x0B);  // line out off
  c.RunSamples(10);
  EXPECT_EQ(c.sink.samples.back(), 0);
  c.Out(kMixControl, 0x09);
  c.Write8(kReset, 0);
  c.RunSamples(10);
  EXPECT_EQ(c.sink.samples.back(), 0);
}

TEST(SoundCardMix, SamplesMixedWhileSilentLeaveNothingInTheSamplesAfter) {
  // The voice plays on while the line out is off; once it is on again the
  // output is what a card heard all along gives at the same samples.
  Card heard;
  Card silenced;
  for (Card* c : {&heard, &silenced}) {
    for (uint32_t a = 0; a < 256; ++a) c->Poke(a, static_cast<uint8_t>(a * 37));
    c->Play(0, 0, 255, true, 700);
  }
  silenced.Out(kMixControl, 0x0B);  // line out off
  heard.RunSamples(300);
  silenced.RunSamples(300);
  silenced.Out(kMixControl, 0x09);
  heard.RunSamples(300);
  silenced.RunSamples(300);
  ASSERT_EQ(silenced.sink.samples.size(), heard.sink.samples.size());
  EXPECT_TRUE(std::all_of(silenced.sink.samples.begin(), silenced.sink.samples.begin() + 600,
                          [](int16_t s) { return s == 0; }));
  EXPECT_TRUE(
      std::equal(silenced.sink.samples.begin() + 600, silenced.sink.samples.end(), heard.sink.samples.begin() + 600));
}

TEST(SoundCardMix, PanMovesTheVoiceBetweenTheSides) {
  Card c;
  for (uint32_t a = 0; a < 256; ++a) c.Poke(a, 0x60);
  c.Play(0, 0, 255, true);
  c.Write8(kPan, 0);
  c.RunSamples(4);
  EXPECT_GT(c.sink.samples[c.sink.samples.size() - 2], 0);
  EXPECT_EQ(c.sink.samples.back(), 0) << "pan 0 is all left";
  c.Write8(kPan, 15);
  c.RunSamples(4);
  EXPECT_EQ(c.sink.samples[c.sink.samples.size() - 2], 0);
  EXPECT_GT(c.sink.samples.back(), 0);
}

}  // namespace
}  // namespace ironbars::platform
