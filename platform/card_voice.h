#pragma once
// One voice of the card's wavetable engine: a position in sample memory
// stepping through 8-bit signed samples, with its loop, its logarithmic
// volume and volume ramp, and its pan.

#include <array>
#include <cstdint>
#include <span>

#include "platform/card_registers.h"

namespace ironbars::platform {

inline constexpr uint32_t kCardMemoryBytes = 1u << 20;

struct CardVoice {
  uint8_t control = kVoiceStopped | kVoiceStop;
  uint16_t frequency = 0;  // step per output sample in 1/1024 sample
  // Addresses in the registers' form: the byte address above a 9-bit
  // fraction (high word bits 12-0 = address bits 19-7; low word bits 15-9 =
  // address bits 6-0, bits 8-0 the fraction).
  uint32_t loopStart = 0;
  uint32_t end = 0;
  uint32_t position = 0;
  uint8_t rampRate = 0;  // bits 7-6: every 1, 8, 64 or 512 samples; bits 5-0: the step
  uint8_t rampStart = 0;
  uint8_t rampEnd = 0;
  uint16_t volume = 0;  // bits 15-4: 4-bit exponent, 8-bit mantissa
  uint8_t volumeControl = kRampStopped | kRampStop;
  uint8_t pan = 7;
  uint16_t rampCounter = 0;

  bool Playing() const { return (control & (kVoiceStopped | kVoiceStop)) == 0; }
  uint32_t Address() const { return position >> 9; }
  bool Ramping() const { return (volumeControl & (kRampStopped | kRampStop)) == 0; }

  // The reference mixer: mixes one output sample into `left` and `right`
  // (at 2^32 times the 16-bit scale), then steps the position and the ramp.
  // `memory` holds the card's kCardMemoryBytes.
  void MixOne(std::span<const uint8_t> memory, int64_t& left, int64_t& right);
  // The fast mixer: mixes consecutive output samples into left[i] and
  // right[i] (the spans are equally long) until they end or the voice
  // stops, with the same sums and the same voice state as MixOne sample by
  // sample. Between two events (the voice's end or loop point, a ramp step)
  // volume, pan and step stay the same, and those samples are mixed by a
  // loop free of branches; a run of one sample is MixOne's.
  void Mix(std::span<const uint8_t> memory, std::span<int64_t> left, std::span<int64_t> right);
  // What follows a sample's mix: the position steps, turns back into the
  // loop or stops the voice at the end, and the ramp steps.
  void Advance();
  void StepRamp();

  friend bool operator==(const CardVoice&, const CardVoice&) = default;
};

// Linear gain of a logarithmic volume's 12-bit index, (256 + mantissa) *
// 2^exponent scaled so that the loudest volume is 46,341 / 65,536 (one voice
// panned to the centre then peaks at half of full scale).
uint32_t VolumeGain(uint16_t volumeIndex);

}  // namespace ironbars::platform
