/*
 * Runs the instrument synthesis on a virtual PC with a sound card, through the ports and straight
 * into card memory, and holds both ways to the same known results. Each run gets a fresh Machine,
 * goes through Synthesize, and is judged by what it left in card memory, in the synthesizer's
 * state or on the console. The values are exact, so a single changed byte shows.
 */
#include "audio/synth/synthesizer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "platform/clock.h"
#include "support/recorders.h"

namespace ironbars::audio::synth {
namespace {

// Members are built in the order they are declared, so synth must stay below the pc, cardPort and
// cardWriteAddress it is built from.
struct Machine {
  Machine() { pc.AttachSoundCard(card, 0x220); }
  platform::VirtualClock clock;
  ironbars::testing::RecordingConsole console;
  platform::Pc pc{clock, {}, nullptr, &console};
  platform::SoundCard card;
  uint16_t cardPort = 0x220;
  // Ending at exactly kSynthesizedBytes from this start shows that synthesis sets the address
  // itself rather than counting on from here.
  uint32_t cardWriteAddress = 12345;
  Synthesizer synth{pc, cardPort, cardWriteAddress};
};

int8_t CardByte(const Machine& m, uint32_t address) { return static_cast<int8_t>(m.card.Memory()[address]); }

// The two ways to the same bytes: through the card's ports, byte by byte,
// as the intro does, and stored straight into the card, as the song's own
// machine does.
enum class Way { kPorts, kStraight };
constexpr std::array kWays{std::pair{Way::kPorts, "through the ports"}, std::pair{Way::kStraight, "straight"}};

void Synthesize(Machine& m, Way way) {
  if (way == Way::kPorts) {
    m.synth.SynthesizeInstruments();
  } else {
    m.synth.SynthesizeInstruments(m.card);
  }
}

TEST(SynthesizeInstruments, FillsCardMemoryWithTheKnownBytes) {
  for (const auto& [way, name] : kWays) {
    Machine m;
    Synthesize(m, way);
    EXPECT_EQ(m.cardWriteAddress, kSynthesizedBytes) << name;
    const auto memory = m.card.Memory();
    EXPECT_EQ(crc32(0L, memory.data(), kSynthesizedBytes), 0x12D0AE24u) << name;
    EXPECT_EQ(std::count(memory.begin() + kSynthesizedBytes, memory.end(), 0),
              static_cast<std::ptrdiff_t>(memory.size() - kSynthesizedBytes))
        << name << ": nothing is written past the last instrument";
    const std::array<int8_t, 8> first{45, 52, 59, 65, 72, 78, 84, 89};
    for (uint32_t i = 0; i < first.size(); ++i) EXPECT_EQ(CardByte(m, i), first[i]) << name << " " << i;
  }
}

TEST(SynthesizeInstruments, LeavesTheAccumulatorsAndTheNoisePhaseAtTheirKnownValues) {
  for (const auto& [way, name] : kWays) {
    Machine m;
    Synthesize(m, way);
    const SynthState& s = m.synth.state;
    EXPECT_EQ(s.fracPhaseA, 75) << name;
    EXPECT_EQ(s.fracStepA, 224) << name;
    EXPECT_EQ(s.fracLevelA, 178) << name;
    EXPECT_EQ(s.fracPhaseB, 107) << name;
    EXPECT_EQ(s.fracStepB, 32) << name;
    EXPECT_EQ(s.NoisePhase(), 57'419) << name;
  }
  // An untouched state starts elsewhere, so the 57,419 above can only come from the run.
  EXPECT_EQ(SynthState{}.NoisePhase(), 8224);
}

TEST(SynthesizeInstruments, StraightLeavesTheCardsPortsAsThePokesDo) {
  // The register select and the memory address as the last poke left them:
  // the next write through the data port lands on the same byte.
  Machine ports;
  Machine straight;
  Synthesize(ports, Way::kPorts);
  Synthesize(straight, Way::kStraight);
  EXPECT_EQ(straight.card.In8(platform::card_port::kRegisterSelect),
            ports.card.In8(platform::card_port::kRegisterSelect));
  for (Machine* m : {&ports, &straight}) m->card.Out8(platform::card_port::kMemoryData, 0x5A);
  EXPECT_TRUE(std::equal(ports.card.Memory().begin(), ports.card.Memory().end(), straight.card.Memory().begin()));
  // The data port does not step the address by itself: 0x5A replaces the last synthesized byte
  // instead of landing after it.
  EXPECT_EQ(ports.card.Memory()[kSynthesizedBytes - 1], 0x5A);
}

TEST(ShowProgressSpinner, TurnsOnceAnInstrumentWithoutMovingTheCursor) {
  for (const auto& [way, name] : kWays) {
    Machine m;
    Synthesize(m, way);
    // Fifteen characters: three full turns of four, then three more.
    EXPECT_EQ(m.console.atCursor(), "\\|/-\\|/-\\|/-\\|/") << name;
    EXPECT_EQ(m.console.text(), "") << name;
  }
}

}  // namespace
}  // namespace ironbars::audio::synth
