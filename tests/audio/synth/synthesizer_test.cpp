#include "audio/synth/synthesizer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "platform/clock.h"
#include "support/recorders.h"

namespace ironbars::audio::synth {
namespace {

struct Machine {
  Machine() { pc.AttachSoundCard(card, 0x220); }
  platform::VirtualClock clock;
  ironbars::testing::RecordingConsole console;
  platform::Pc pc{clock, {}, nullptr, &console};
  platform::SoundCard card;
  uint16_t cardPort = 0x220;
  uint32_t cardWriteAddress = 12345;
  Synthesizer synth{pc, cardPort, cardWriteAddress};
};

int8_t CardByte(const Machine& m, uint32_t address) { return static_cast<int8_t>(m.card.Memory()[address]); }

TEST(SynthesizeInstruments, FillsCardMemoryWithTheKnownBytes) {
  Machine m;
  m.synth.SynthesizeInstruments();
  EXPECT_EQ(m.cardWriteAddress, kSynthesizedBytes);
  const auto memory = m.card.Memory();
  EXPECT_EQ(crc32(0L, memory.data(), kSynthesizedBytes), 0x12D0AE24u);
  EXPECT_EQ(std::count(memory.begin() + kSynthesizedBytes, memory.end(), 0),
            static_cast<std::ptrdiff_t>(memory.size() - kSynthesizedBytes))
      << "nothing is written past the last instrument";
  const std::array<int8_t, 8> first{45, 52, 59, 65, 72, 78, 84, 89};
  for (uint32_t i = 0; i < first.size(); ++i) EXPECT_EQ(CardByte(m, i), first[i]) << i;
}

TEST(SynthesizeInstruments, LeavesTheAccumulatorsAndTheNoisePhaseAtTheirKnownValues) {
  Machine m;
  m.synth.SynthesizeInstruments();
  const SynthState& s = m.synth.state;
  EXPECT_EQ(s.fracPhaseA, 75);
  EXPECT_EQ(s.fracStepA, 224);
  EXPECT_EQ(s.fracLevelA, 178);
  EXPECT_EQ(s.fracPhaseB, 107);
  EXPECT_EQ(s.fracStepB, 32);
  EXPECT_EQ(s.NoisePhase(), 57'419);
  EXPECT_EQ(SynthState{}.NoisePhase(), 8224);
}

TEST(ShowProgressSpinner, TurnsOnceAnInstrumentWithoutMovingTheCursor) {
  Machine m;
  m.synth.SynthesizeInstruments();
  EXPECT_EQ(m.console.atCursor(), "\\|/-\\|/-\\|/-\\|/");
  EXPECT_EQ(m.console.text(), "");
}

}  // namespace
}  // namespace ironbars::audio::synth
