#include "platform/card_voice.h"

#include <algorithm>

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
  return static_cast<int32_t>(static_cast<int8_t>(memory[address & kAddressMask]));
}

// The ramp steps every 1, 8, 64 or 512 output samples (rate bits 7-6).
constexpr std::array<uint16_t, 4> kRampEvery{1, 8, 64, 512};

// An address no voice reaches (positions hold 29 bits and a little more):
// the loop's end for a voice that does not loop.
constexpr uint32_t kNoLoopEnd = UINT32_MAX;

// The most samples the fast mixer takes in one run.
constexpr size_t kMaxRun = 256;

// The fast mixer's inner loops: `count` (at most kMaxRun) output samples of
// one voice from `position` stepping by `step`, with no turn at the end
// among them, at a fixed gain per side: volume gain times pan, which gives
// the reference's product to the bit (|value| <= 65,536 and gain * pan <
// 2^31, so no product or sum comes near 2^63). At `loopEnd` the blend reads
// its second sample at `loopTarget`. No branch but the loops' own: the
// first loop's samples are independent of each other, so the CPU keeps
// several in flight; the second is plain lanes of multiply and add.
void MixRun(const uint8_t* memory, uint32_t position, uint32_t step, uint32_t loopEnd, uint32_t loopTarget,
            int64_t gainLeft, int64_t gainRight, int64_t* left, int64_t* right, size_t count) {
  std::array<int32_t, kMaxRun> values;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t at = position + static_cast<uint32_t>(i) * step;
    const uint32_t address = at >> 9;
    const auto fraction = static_cast<int32_t>(at & 0x1FFu);
    const uint32_t next = address == loopEnd ? loopTarget : address + 1;
    const auto first = static_cast<int32_t>(static_cast<int8_t>(memory[address & kAddressMask]));
    const auto second = static_cast<int32_t>(static_cast<int8_t>(memory[next & kAddressMask]));
    values[i] = first * 512 + (second - first) * fraction;
  }
  for (size_t i = 0; i < count; ++i) {
    left[i] += values[i] * gainLeft;
    right[i] += values[i] * gainRight;
  }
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
  Advance();
}

void CardVoice::Mix(std::span<const uint8_t> memory, std::span<int64_t> left, std::span<int64_t> right) {
  const size_t frames = left.size();
  size_t done = 0;
  while (done < frames && Playing()) {
    // A run ends with the first sample after which the position passes
    // the end or the ramp steps, or sooner. Its last sample goes through
    // Advance like the reference's.
    const uint32_t step = frequency >> 1;
    const uint64_t limit = uint64_t{(end >> 9) + 1} << 9;  // the first position past the end
    uint64_t run = std::min<uint64_t>(frames - done, kMaxRun);
    if (position + uint64_t{step} >= limit) {
      run = 1;
    } else if (step != 0) {
      run = std::min(run, (limit - position + step - 1) / step);
    }
    if (Ramping()) {
      const uint32_t every = kRampEvery[rampRate >> 6];
      run = std::min<uint64_t>(run, every > rampCounter + 1u ? every - rampCounter : 1);
    }
    const auto count = static_cast<size_t>(run);
    const int64_t gain = VolumeGain(static_cast<uint16_t>(volume >> 4));
    const uint32_t loopEnd = (control & kVoiceLoop) != 0 ? end >> 9 : kNoLoopEnd;
    MixRun(memory.data(), position, step, loopEnd, loopStart >> 9, gain * kPanLeft[pan & 0x0Fu],
           gain * kPanRight[pan & 0x0Fu], left.data() + done, right.data() + done, count);
    position += static_cast<uint32_t>(count - 1) * step;
    if (Ramping()) rampCounter = static_cast<uint16_t>(rampCounter + count - 1);
    Advance();
    done += count;
  }
}

void CardVoice::Advance() {
  const uint32_t endAddress = end >> 9;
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
  if (!Ramping()) return;
  if (++rampCounter < kRampEvery[rampRate >> 6]) return;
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
