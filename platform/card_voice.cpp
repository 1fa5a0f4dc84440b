#include "platform/card_voice.h"

namespace ironbars::platform {

namespace {

// Constant-power pan, Q15: cos and sin of (pan / 15) * 90 degrees.
constexpr std::array<int32_t, 16> kPanLeft{32767, 32587, 32051, 31163, 29934, 28377, 26509, 24351,
                                           21925, 19260, 16384, 13328, 10126, 6813,  3425,  0};
constexpr std::array<int32_t, 16> kPanRight{0,     3425,  6813,  10126, 13328, 16383, 19260, 21925,
                                            24351, 26509, 28377, 29934, 31163, 32051, 32587, 32767};

constexpr uint32_t kLoudestGain = 46'341;  // 65,536 / sqrt(2)
constexpr uint64_t kLoudestLinear = uint64_t{511} << 15;

constexpr std::array<uint32_t, 4096> MakeGainTable() {
  std::array<uint32_t, 4096> table{};
  for (uint32_t index = 0; index < table.size(); ++index) {
    const uint64_t exponent = index >> 8;
    const uint64_t mantissa = index & 0xFFu;
    table[index] = static_cast<uint32_t>(((256 + mantissa) << exponent) * kLoudestGain / kLoudestLinear);
  }
  return table;
}
constexpr std::array<uint32_t, 4096> kGainTable = MakeGainTable();

constexpr uint32_t kAddressMask = kCardMemoryBytes - 1;

int32_t SampleAt(std::span<const uint8_t> memory, uint32_t address) {
  return static_cast<int8_t>(memory[address & kAddressMask]);
}

}  // namespace

uint32_t VolumeGain(uint16_t volumeIndex) { return kGainTable[volumeIndex & 0xFFFu]; }

void CardVoice::MixOne(std::span<const uint8_t> memory, int64_t& left, int64_t& right) {
  if (!Playing()) return;
  const uint32_t address = Address();
  const uint32_t endAddress = end >> 9;
  const int32_t fraction = static_cast<int32_t>(position & 0x1FFu);
  const int32_t first = SampleAt(memory, address);
  // Between the loop's last byte and its start the voice blends toward the
  // start, so a loop plays without a click.
  const bool atLoopEnd = (control & kVoiceLoop) != 0 && address == endAddress;
  const int32_t second = SampleAt(memory, atLoopEnd ? loopStart >> 9 : address + 1);
  const int64_t value = int64_t{first} * 512 + int64_t{second - first} * fraction;  // +-65,536
  const int64_t scaled = value * VolumeGain(static_cast<uint16_t>(volume >> 4));
  left += scaled * kPanLeft[pan & 0x0Fu];
  right += scaled * kPanRight[pan & 0x0Fu];

  // The position moves by half the frequency control: 1/512 sample units.
  position += frequency >> 1;
  if ((position >> 9) > endAddress) {
    if ((control & kVoiceLoop) != 0) {
      const uint32_t loopAddress = loopStart >> 9;
      if (endAddress < loopAddress) {
        position = loopStart & ~0x1FFu;
      } else {
        // The overshoot past the loop's last byte carries into the loop,
        // fraction included.
        const uint32_t loopLength = (endAddress - loopAddress + 1) << 9;
        const uint32_t past = position - ((endAddress + 1) << 9);
        position = (loopAddress << 9) + past % loopLength;
      }
    } else {
      control |= kVoiceStopped;
    }
  }
  StepRamp();
}

void CardVoice::StepRamp() {
  if ((volumeControl & (kRampStopped | kRampStop)) != 0) return;
  static constexpr std::array<uint16_t, 4> kEvery{1, 8, 64, 512};
  if (++rampCounter < kEvery[rampRate >> 6]) return;
  rampCounter = 0;
  const int32_t step = rampRate & 0x3F;
  int32_t index = volume >> 4;
  if ((volumeControl & kRampDown) != 0) {
    const int32_t target = int32_t{rampStart} << 4;
    index -= step;
    if (index <= target) {
      index = target;
      volumeControl |= kRampStopped;
    }
  } else {
    const int32_t target = int32_t{rampEnd} << 4;
    index += step;
    if (index >= target) {
      index = target;
      volumeControl |= kRampStopped;
    }
  }
  volume = static_cast<uint16_t>((index & 0xFFF) << 4);
}

}  // namespace ironbars::platform
