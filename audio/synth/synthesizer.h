#pragma once
// The instrument synthesizer: the song's 15 instruments computed at start-up
// from their parameter records, each the sum of two sine oscillators with
// linear pitch sweeps and a two-stage level envelope on the first, in 16-bit
// fixed point with 8-bit fraction accumulators, written byte by byte into the
// card's memory.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/pc.h"
#include "platform/sound_card.h"

namespace ironbars::audio::synth {

struct InstrumentRecord {
  uint16_t phaseA;  // start phase in sine steps, used modulo 512
  uint16_t phaseB;
  int16_t stepA;  // phase advance per sample, 8.8
  int16_t stepB;
  int16_t sweepA;  // added to stepA per sample, 8.8
  int16_t sweepB;
  int16_t sweepAfterA;  // replaces sweepA once stepA is above sweepLimitA
  int16_t sweepAfterB;
  int16_t sweepLimitA;
  int16_t sweepLimitB;
  int16_t levelA;   // 0-32,767
  int16_t levelB;   // constant; negative inverts oscillator B
  int16_t attackA;  // added to levelA per sample, 8.8
  int16_t decayA;   // replaces attackA once levelA reaches peakA
  uint16_t peakA;
  uint16_t sampleCount;
};

inline constexpr size_t kInstrumentCount = 15;
extern const std::array<InstrumentRecord, kInstrumentCount> InstrumentTable;
inline constexpr uint32_t kSynthesizedBytes = 68'452;

// The synthesizer's state with its values at load. The fraction
// accumulators are never reset: each instrument starts from what the one
// before left. The opening scene's noise counter shares the storage of the
// first two (256 * fracStepA + fracPhaseA).
struct SynthState {
  uint8_t fracPhaseA = 0x20;
  uint8_t fracStepA = 0x20;
  uint8_t fracLevelA = 0x20;
  uint8_t fracPhaseB = 0x20;
  uint8_t fracStepB = 0x2E;
  uint8_t spinnerCounter = 0;

  uint16_t NoisePhase() const { return static_cast<uint16_t>(fracStepA << 8 | fracPhaseA); }
};

class Synthesizer {
 public:
  Synthesizer(platform::Pc& pc, uint16_t& cardPort, uint32_t& cardWriteAddress)
      : pc_(pc), cardPort_(cardPort), cardWriteAddress_(cardWriteAddress) {}

  void SynthesizeInstruments();
  // The same, with the bytes stored straight into `card`, the card at
  // cardPort on the machine: the same memory, card registers, state and
  // spinner as byte by byte through the ports, without the five port writes
  // per byte. For a machine that only plays the song; the intro's own run
  // goes through the ports as the original does.
  void SynthesizeInstruments(platform::SoundCard& card);
  // The sample's high byte into card memory at CardWriteAddress, which then
  // moves on by one; the address is set afresh for every byte.
  void PokeCardByte(int16_t sample);
  // Turns the spinner at the text cursor by one step: "\" first.
  void ShowProgressSpinner();

  SynthState state;

 private:
  platform::Pc& pc_;
  uint16_t& cardPort_;
  uint32_t& cardWriteAddress_;
};

// The card's memory once the synthesizer has made the instruments, on a
// machine and card of its own at port 220h with no console (the spinner goes
// nowhere): what the song's export and the benchmarks start from.
std::vector<uint8_t> SynthesizedCardMemory();

}  // namespace ironbars::audio::synth
