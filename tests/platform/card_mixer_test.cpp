// The card's two mixers: the fast one, which mixes a voice in runs between
// events, must give the sums, the output and the voice state of the plain
// reference loop, sample by sample, in every case where a run could end
// wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/card_voice.h"
#include "platform/sound_card.h"
#include "support/recorders.h"

namespace ironbars::platform {
namespace {

// A register-form address (byte address above a 9-bit fraction).
constexpr uint32_t At(uint32_t byte, uint32_t fraction = 0) { return byte << 9 | fraction; }

// Where the memory holds the extreme samples +127 and -128 side by side:
// every pair of them, in both orders, blended at every fraction.
constexpr uint32_t kExtremes = 12'000;

// Card memory with a different byte at every address near the voices'
// samples, and the extremes +127 and -128 at its first and last bytes and
// at kExtremes.
std::vector<uint8_t> PatternMemory() {
  std::vector<uint8_t> memory(kCardMemoryBytes);
  std::minstd_rand random(7);
  for (uint8_t& byte : memory) byte = static_cast<uint8_t>(random());
  memory.front() = 0x7F;
  memory.back() = 0x80;
  constexpr std::array<uint8_t, 5> kPairs{0x7F, 0x7F, 0x80, 0x80, 0x7F};
  std::copy(kPairs.begin(), kPairs.end(), memory.begin() + kExtremes);
  return memory;
}

// What a case is there for, checked on the reference's run so that no case
// passes by never reaching its event.
enum class Reaches { kStop, kWrap, kRampEnd, kRampStep, kNothingNew };

struct VoiceCase {
  const char* name;
  CardVoice voice;
  size_t frames;
  Reaches reaches;
  std::vector<size_t> pieces = {};  // the spans the fast mixer is handed, in order; empty: one span
};
void PrintTo(const VoiceCase& c, std::ostream* os) { *os << c.name; }

CardVoice Voice(uint8_t control, uint16_t frequency, uint32_t loopStart, uint32_t end, uint32_t position) {
  CardVoice v;
  v.control = control;
  v.frequency = frequency;
  v.loopStart = loopStart;
  v.end = end;
  v.position = position;
  v.volume = 0xC000;
  v.pan = 4;
  return v;
}

CardVoice WithRamp(CardVoice v, uint8_t rate, uint8_t start, uint8_t end, uint8_t control, uint16_t counter = 0) {
  v.rampRate = rate;
  v.rampStart = start;
  v.rampEnd = end;
  v.volumeControl = control;
  v.rampCounter = counter;
  return v;
}

CardVoice WithPan(CardVoice v, uint8_t pan, uint16_t volume) {
  v.pan = pan;
  v.volume = volume;
  return v;
}

constexpr uint8_t kLoop = kVoiceLoop;
constexpr uint8_t kOneShot = 0;
// A looping voice over 4,000 bytes, for the ramps.
constexpr CardVoice kLong = [] {
  CardVoice v;
  v.control = kLoop;
  v.frequency = 800;
  v.end = At(4000);
  v.volume = 0x8000;
  return v;
}();

const std::vector<VoiceCase>& Cases() {
  using enum Reaches;
  static const std::vector<VoiceCase> cases{
      {"OneShotEndsMidBlock", Voice(kOneShot, 700, 0, At(5200), At(5000, 100)), 700, kStop},
      {"OneShotEndsAcrossPieces", Voice(kOneShot, 900, 0, At(5200), At(5000)), 600, kStop, {7, 1, 300, 292}},
      {"OneShotStartingPastItsEnd", Voice(kOneShot, 300, 0, At(100), At(400)), 50, kStop},
      {"LoopWrapsManyTimesWithTheBlendAtItsEnd", Voice(kLoop, 1536, At(1000), At(1009), At(995)), 512, kWrap},
      {"LoopWrapsAcrossPieces", Voice(kLoop, 1536, At(1000), At(1009), At(995)), 512, kWrap, {3, 250, 1, 258}},
      {"StepsOfSeveralBytesCarryTheOvershootIntoTheLoop", Voice(kLoop, 5000, At(2000), At(2040), At(2000, 7)), 400,
       kWrap},
      {"LargestStepInAOneByteLoop", Voice(kLoop, 0xFFFF, At(3000), At(3000), At(3000)), 300, kWrap},
      {"LoopEndBeforeItsStart", Voice(kLoop, 2000, At(4000, 300), At(3990), At(3980)), 300, kNothingNew},
      {"LoopStartingPastItsEnd", Voice(kLoop, 100, At(6000), At(6050), At(6100, 5)), 300, kWrap},
      {"ZeroStepStandsStill", Voice(kLoop, 1, At(10), At(20), At(15, 200)), 600, kNothingNew},
      {"ZeroStepPastTheEndTurnsOnce", Voice(kLoop, 0, At(10), At(20), At(21)), 20, kWrap},
      {"TheSmallestStep", Voice(kLoop, 3, At(10), At(20), At(20, 300)), 600, kWrap},
      {"TopOfMemoryBlendsWithAddressZero", Voice(kOneShot, 200, 0, At(0xFFFFF), At(0xFFFF0)), 100, kStop},
      {"RestartedPastTheLastAddress", Voice(kOneShot, 600, 0, At(0xFFFFF), At(0x100010)), 10, kStop},
      {"LongerThanAnyRun", Voice(kLoop, 300, At(500), At(9000), At(500)), 3000, kNothingNew, {1000, 2000}},
      {"StoppedVoiceAddsNothing", Voice(kVoiceStopped | kLoop, 1000, At(0), At(100), At(50)), 100, kNothingNew},
      {"RampUpEverySampleToItsEnd", WithRamp(kLong, 0x3F, 1, 0xE0, 0), 200, kRampEnd},
      {"RampDownEveryEighthSample", WithRamp(kLong, 0x40 | 0x05, 0x20, 0xF0, kRampDown), 512, kRampStep},
      {"RampDownToItsStartAcrossPieces",
       WithRamp(kLong, 0x40 | 0x3F, 0x10, 0xF0, kRampDown),
       700,
       kRampEnd,
       {100, 3, 597}},
      {"RampEvery64WithACounterFromBefore", WithRamp(kLong, 0x80 | 0x01, 0x00, 0xFF, 0, 50), 512, kRampStep},
      {"RampEvery512", WithRamp(kLong, 0xC0 | 0x10, 0x00, 0xFF, 0, 3), 1100, kRampStep},
      {"RampCounterPastANewShorterRate", WithRamp(kLong, 0x40 | 0x02, 0x00, 0xFF, 0, 300), 64, kRampStep},
      {"RampOfStepZeroEndsAtOnce", WithRamp(kLong, 0x00, 0x00, 0x20, 0), 10, kRampEnd},  // at its end, below
      {"RampStepsOnTheSampleTheVoiceStops", WithRamp(Voice(kOneShot, 1024, 0, At(5030), At(5000)), 0x01, 0, 0xFF, 0),
       100, kStop},
      {"RampHeldByItsStopBit", WithRamp(kLong, 0x3F, 1, 0xE0, kRampStop), 100, kNothingNew},
      {"PanHardLeftAtTheLoudest", WithPan(Voice(kLoop, 3000, At(0), At(255), At(0)), 0, 0xFFF0), 400, kWrap},
      {"PanHardRightAtTheLoudest", WithPan(Voice(kLoop, 3000, At(0), At(255), At(0)), 15, 0xFFF0), 400, kWrap},
      {"SilentAtTheQuietestVolume", WithPan(Voice(kLoop, 3000, At(0), At(255), At(0)), 7, 0x0000), 400, kWrap},
      // The smallest step passes every fraction between +127 and -128 both
      // ways, at the loudest: the blend's extremes.
      {"EveryFractionBetweenTheExtremesLeft",
       WithPan(Voice(kOneShot, 2, 0, At(kExtremes + 4), At(kExtremes)), 0, 0xFFF0),
       2600,
       kStop,
       {5, 508, 1, 1030, 1056}},
      {"EveryFractionBetweenTheExtremesRight",
       WithPan(Voice(kLoop, 3, At(kExtremes), At(kExtremes + 3), At(kExtremes, 1)), 15, 0xFFF0), 2600, kWrap},
  };
  return cases;
}

// The reference, sample by sample as the card's loop calls it, and whether
// the run reached the case's event.
bool MixReference(const VoiceCase& c, std::span<const uint8_t> memory, CardVoice& voice, std::span<int64_t> left,
                  std::span<int64_t> right) {
  bool wrapped = false;
  bool stepped = false;
  for (size_t f = 0; f < c.frames && voice.Playing(); ++f) {
    const CardVoice before = voice;
    voice.MixOne(memory, left[f], right[f]);
    wrapped = wrapped || voice.position < before.position;
    stepped = stepped || voice.volume != before.volume;
  }
  switch (c.reaches) {
    case Reaches::kStop:
      return !voice.Playing();
    case Reaches::kWrap:
      return wrapped && voice.Playing();
    case Reaches::kRampEnd:
      return (voice.volumeControl & kRampStopped) != 0 && (c.voice.volumeControl & kRampStopped) == 0;
    case Reaches::kRampStep:
      return stepped && !voice.Ramping() == !c.voice.Ramping();
    case Reaches::kNothingNew:
      return !wrapped && voice.Playing() == c.voice.Playing() && voice.volume == c.voice.volume;
  }
  return false;
}

class CardMixerVoice : public ::testing::TestWithParam<VoiceCase> {};

TEST_P(CardMixerVoice, FastRunsGiveTheReferenceSumsAndState) {
  const VoiceCase& c = GetParam();
  static const std::vector<uint8_t> memory = PatternMemory();
  // Sums from other voices already in the buffers, as in the card's mix.
  std::vector<int64_t> referenceLeft(c.frames, int64_t{1} << 40);
  std::vector<int64_t> referenceRight(c.frames, -(int64_t{1} << 40));
  std::vector<int64_t> fastLeft = referenceLeft;
  std::vector<int64_t> fastRight = referenceRight;

  CardVoice reference = c.voice;
  ASSERT_TRUE(MixReference(c, memory, reference, referenceLeft, referenceRight))
      << "the case does not reach what it is for";

  CardVoice fast = c.voice;
  const std::vector<size_t> pieces = c.pieces.empty() ? std::vector<size_t>{c.frames} : c.pieces;
  size_t at = 0;
  for (size_t piece : pieces) {
    fast.Mix(memory, std::span(fastLeft).subspan(at, piece), std::span(fastRight).subspan(at, piece));
    at += piece;
  }
  ASSERT_EQ(at, c.frames) << "the pieces cover the frames";

  EXPECT_EQ(fast, reference) << "position " << fast.position << " against " << reference.position << ", volume "
                             << fast.volume << " against " << reference.volume;
  for (size_t f = 0; f < c.frames; ++f) {
    ASSERT_EQ(fastLeft[f], referenceLeft[f]) << "left, frame " << f;
    ASSERT_EQ(fastRight[f], referenceRight[f]) << "right, frame " << f;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CardMixerVoice, ::testing::ValuesIn(Cases()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Voices in arbitrary states (any step, loops of a few bytes to a few
// hundred near any address, the top of memory among them, starts past the
// end, any ramp and counter, any volume and pan) mixed over arbitrary
// lengths handed over in arbitrary pieces: the reference's sums and state.
TEST(CardMixer, RandomVoicesGiveTheReferencesSumsAndState) {
  static const std::vector<uint8_t> memory = PatternMemory();
  std::mt19937 random(1811);
  const auto below = [&random](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  for (int trial = 0; trial < 3000; ++trial) {
    CardVoice voice;
    voice.control = below(4) == 0 ? static_cast<uint8_t>(random()) : static_cast<uint8_t>(below(2) * kVoiceLoop);
    voice.frequency = static_cast<uint16_t>(below(4) == 0 ? random() : below(2048));
    // Addresses as the registers hold them: 20 bits above the fraction.
    const uint32_t region = below(8) == 0 ? kCardMemoryBytes - 1 - below(400) : below(kCardMemoryBytes);
    const auto near = [&] { return At((region + below(300)) & (kCardMemoryBytes - 1), below(512)); };
    voice.loopStart = near();
    voice.end = near();
    voice.position = below(8) == 0 ? At(region + below(3)) : near();
    voice.rampRate = static_cast<uint8_t>(random());
    voice.rampStart = static_cast<uint8_t>(random());
    voice.rampEnd = static_cast<uint8_t>(random());
    voice.volume = static_cast<uint16_t>(random());
    voice.volumeControl = static_cast<uint8_t>(below(2) == 0 ? random() & kRampDown : random());
    voice.pan = static_cast<uint8_t>(below(16));
    voice.rampCounter = static_cast<uint16_t>(below(600));
    const size_t frames = 1 + below(800);

    std::vector<int64_t> referenceLeft(frames);
    std::vector<int64_t> referenceRight(frames);
    for (size_t f = 0; f < frames; ++f) {
      referenceLeft[f] = static_cast<int64_t>(random() << 20) - (int64_t{1} << 51);
      referenceRight[f] = static_cast<int64_t>(random() << 20) - (int64_t{1} << 51);
    }
    std::vector<int64_t> fastLeft = referenceLeft;
    std::vector<int64_t> fastRight = referenceRight;
    CardVoice reference = voice;
    for (size_t f = 0; f < frames && reference.Playing(); ++f)
      reference.MixOne(memory, referenceLeft[f], referenceRight[f]);
    CardVoice fast = voice;
    for (size_t at = 0; at < frames;) {
      const size_t piece = std::min<size_t>(frames - at, 1 + below(300));
      fast.Mix(memory, std::span(fastLeft).subspan(at, piece), std::span(fastRight).subspan(at, piece));
      at += piece;
    }
    ASSERT_EQ(fast, reference) << "trial " << trial;
    ASSERT_EQ(fastLeft, referenceLeft) << "trial " << trial;
    ASSERT_EQ(fastRight, referenceRight) << "trial " << trial;
  }
}

// Two cards, one per mixer, fed the same port writes and run to the same
// instants.
struct CardPair {
  CardPair() {
    cards[1].SetMixer(CardMixer::kReference);
    for (size_t i = 0; i < 2; ++i) cards[i].SetAudioSink(&sinks[i]);
    Out(card_port::kMixControl, 0x09);  // line out on
    Write8(card_reg::kReset, 7);
  }
  void Out(uint16_t offset, uint8_t value) {
    for (SoundCard& card : cards) card.Out8(offset, value);
  }
  void Write8(uint8_t reg, uint8_t value) {
    Out(card_port::kRegisterSelect, reg);
    Out(card_port::kDataHigh, value);
  }
  void Write16(uint8_t reg, uint16_t value) {
    for (SoundCard& card : cards) {
      card.Out8(card_port::kRegisterSelect, reg);
      card.Out16(card_port::kDataLow, value);
    }
  }
  void Address(uint8_t highReg, uint32_t byte) {
    Write16(highReg, static_cast<uint16_t>(byte >> 7));
    Write16(static_cast<uint8_t>(highReg + 1), static_cast<uint16_t>((byte & 0x7F) << 9));
  }
  void RunSamples(uint64_t n) {
    for (SoundCard& card : cards) card.RunUntil(SoundCard::TimeOfSample(card.SamplesRendered() + n));
  }
  void ExpectSame() const {
    ASSERT_EQ(sinks[0].samples.size(), sinks[1].samples.size());
    for (size_t i = 0; i < sinks[0].samples.size(); ++i) {
      ASSERT_EQ(sinks[0].samples[i], sinks[1].samples[i]) << "sample " << i;
    }
    for (size_t v = 0; v < kCardVoiceCount; ++v) ASSERT_EQ(cards[0].Voice(v), cards[1].Voice(v)) << "voice " << v;
  }

  std::array<SoundCard, 2> cards;
  std::array<testing::RecordingAudio, 2> sinks;
};

TEST(CardMixer, ASaturatedMixOfManyVoicesIsTheReferences) {
  CardPair pair;
  // +127 and -128 in turn: fourteen voices at the loudest volume add up to
  // several times full scale, both ways.
  for (uint32_t a = 0; a < 64; ++a) {
    pair.Write16(card_reg::kMemoryAddressLow, static_cast<uint16_t>(a));
    pair.Out(card_port::kMemoryData, (a / 8) % 2 == 0 ? 0x7F : 0x80);
  }
  for (uint8_t v = 0; v < 14; ++v) {
    pair.Out(card_port::kVoiceSelect, v);
    pair.Address(card_reg::kLoopStartHigh, 0);
    pair.Address(card_reg::kEndHigh, 63);
    pair.Address(card_reg::kPositionHigh, 0);  // in step at first, drifting apart
    pair.Write16(card_reg::kFrequency, static_cast<uint16_t>(1000 + v));
    pair.Write16(card_reg::kCurrentVolume, 0xFFF0);
    pair.Write8(card_reg::kPan, static_cast<uint8_t>(v % 3 == 0 ? 0 : v));
    pair.Write8(card_reg::kVoiceControl, kVoiceLoop);
  }
  pair.RunSamples(3000);
  pair.ExpectSame();
  const auto [low, high] = std::minmax_element(pair.sinks[0].samples.begin(), pair.sinks[0].samples.end());
  EXPECT_EQ(*high, INT16_MAX) << "the mix clips at the top";
  EXPECT_EQ(*low, INT16_MIN) << "and at the bottom";
}

// Arbitrary writes to every voice register between runs of arbitrary
// lengths, as the player and the fuzz target make them: the same output
// and the same voices from both mixers.
TEST(CardMixer, ArbitraryRegisterWritesGiveTheReferencesOutput) {
  CardPair pair;
  std::mt19937 random(20240);
  for (uint32_t a = 0; a < 4096; ++a) {
    pair.Write16(card_reg::kMemoryAddressLow, static_cast<uint16_t>(a));
    pair.Out(card_port::kMemoryData, static_cast<uint8_t>(random()));
  }
  for (uint8_t v = 0; v < 14; ++v) {
    pair.Out(card_port::kVoiceSelect, v);
    pair.Address(card_reg::kEndHigh, 4000);
    pair.Write16(card_reg::kCurrentVolume, 0xC000);
    pair.Write16(card_reg::kFrequency, 700);
    pair.Write8(card_reg::kVoiceControl, kVoiceLoop);
  }
  constexpr std::array<uint8_t, 14> kVoiceRegisters{
      card_reg::kVoiceControl, card_reg::kFrequency,     card_reg::kLoopStartHigh, card_reg::kLoopStartLow,
      card_reg::kEndHigh,      card_reg::kEndLow,        card_reg::kRampRate,      card_reg::kRampStart,
      card_reg::kRampEnd,      card_reg::kCurrentVolume, card_reg::kPositionHigh,  card_reg::kPositionLow,
      card_reg::kPan,          card_reg::kVolumeControl};
  for (int write = 0; write < 3000; ++write) {
    pair.Out(card_port::kVoiceSelect, static_cast<uint8_t>(random() % 16));
    const uint8_t reg = kVoiceRegisters[random() % kVoiceRegisters.size()];
    // Addresses mostly inside the written memory, so that voices loop there.
    const bool address = reg >= card_reg::kLoopStartHigh && reg <= card_reg::kEndLow;
    auto value = static_cast<uint16_t>(address && random() % 4 != 0 ? random() % 32 : random());
    // A voice control write mostly leaves the voice playing, looped or not.
    if (reg == card_reg::kVoiceControl && random() % 4 != 0) value &= kVoiceLoop << 8;
    pair.Write16(reg, value);  // an 8-bit register takes the high byte
    pair.RunSamples(random() % 200);
  }
  pair.ExpectSame();
  size_t loud = 0;
  for (int16_t s : pair.sinks[0].samples) loud += s != 0 ? 1 : 0;
  EXPECT_GT(loud, pair.sinks[0].samples.size() / 4) << "the voices mostly play";
}

}  // namespace
}  // namespace ironbars::platform
