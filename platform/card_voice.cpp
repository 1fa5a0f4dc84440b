#include "platform/card_voice.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/bits.h"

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

constexpr int32_t kBlendBias = 65'536;

// The blend's vector lanes, in the GCC/clang vector extensions: eight 16-bit
// lanes, or four 32-bit, in one 128-bit register, which SSE2 and
// WebAssembly's SIMD both have.
using U16x8 = uint16_t __attribute__((vector_size(16)));
using U32x4 = uint32_t __attribute__((vector_size(16)));
constexpr size_t kBlendLanes = 8;
constexpr U16x8 kLaneNumbers{0, 1, 2, 3, 4, 5, 6, 7};
static_assert(kMaxRun % kBlendLanes == 0, "a run's groups of lanes fit its buffers");

// Sample memory's two bytes are read as one little-endian word, first byte
// low, and two 16-bit lanes make one 32-bit lane, the lower lane low.
static_assert(std::endian::native == std::endian::little, "the blend's lanes are laid out little-endian");

// The blends of eight samples kBlendBias higher, as MixOne's blend, into
// `biased`: `pairs` holds each sample's two bytes (first byte low),
// `positions` the low 16 bits of its position. With each sample s taken as
// u = s + 128 (0 to 255: its sign bit flipped) and the fraction f split
// into its bit 8 and the 8 bits g below, the biased blend u1 * (512 - f) +
// u2 * f is
//   [u1 * 256 + (u2 - u1) * g] + 256 * (f < 256 ? u1 : u2).
// Both terms lie in 0 to 65,280, so each comes out exact from 16-bit lanes
// that wrap on the way; only their sum, 130,560 at most, takes 32 bits.
void BlendLanes(U16x8 pairs, U16x8 positions, uint32_t* biased) {
  const U16x8 flipped = pairs ^ 0x8080;
  const U16x8 first = flipped & 0xFF;
  const U16x8 toward = (flipped >> 8) - first;
  const U16x8 base = first << 8;
  const U16x8 within = base + toward * (positions & 0xFF);
  const U16x8 whole = base + toward * (positions & 0x100);  // 256 times the first or the second
  const U16x8 zero{};
  const U32x4 low = __builtin_bit_cast(U32x4, __builtin_shufflevector(within, zero, 0, 8, 1, 9, 2, 10, 3, 11)) +
                    __builtin_bit_cast(U32x4, __builtin_shufflevector(whole, zero, 0, 8, 1, 9, 2, 10, 3, 11));
  const U32x4 high = __builtin_bit_cast(U32x4, __builtin_shufflevector(within, zero, 4, 12, 5, 13, 6, 14, 7, 15)) +
                     __builtin_bit_cast(U32x4, __builtin_shufflevector(whole, zero, 4, 12, 5, 13, 6, 14, 7, 15));
  std::memcpy(biased, &low, sizeof low);
  std::memcpy(biased + 4, &high, sizeof high);
}

// The fast mixer's inner loops: `count` (at most kMaxRun) output samples of
// one voice from `position` stepping by `step`, with no turn at the end
// among them, at a fixed gain per side: volume gain times pan (< 2^31),
// whose product with the blend is the reference's to the bit. No branch but
// the loops' own, and each sample independent of the one before, so that
// the CPU keeps several in flight. Three passes: the fetch of each sample's
// two bytes, the one scalar loop (SSE2 has no gather); the blends, eight
// samples at a time in vector lanes; and the products into the sums, a
// plain loop that both compilers turn into SSE2's unsigned 32 by 32-bit lane
// products (GCC would spell a 64-bit vector product as three of them). The
// samples before the end byte `endAddress` read it and the bytes before it
// as they stand; those at the end byte itself (at most 512 / step of them)
// wrap at the top of memory and, at `loopEnd`, blend toward `loopTarget`.
// The blends are kept kBlendBias higher, never negative, for those unsigned
// products; the bias times the gain comes off after.
void MixRun(const uint8_t* memory, uint32_t position, uint32_t step, uint32_t endAddress, uint32_t loopEnd,
            uint32_t loopTarget, uint32_t gainLeft, uint32_t gainRight, int64_t* left, int64_t* right, size_t count) {
  std::array<uint16_t, kMaxRun + kBlendLanes> pairs;
  std::array<uint32_t, kMaxRun> biased;
  const uint32_t endPosition = endAddress << 9;
  size_t inside = 0;
  if (position < endPosition)
    inside = step == 0 ? count : std::min<size_t>(count, (endPosition - position + step - 1) / step);
  uint32_t at = position;
#pragma GCC unroll 4
  // Unrolled: the loads are the loop's work, and its own count, compare and
  // branch would be a third of its instructions.
  for (size_t i = 0; i < inside; ++i) {
    std::memcpy(&pairs[i], memory + (at >> 9), sizeof pairs[i]);
    at += step;
  }
  for (size_t i = inside; i < count; ++i) {
    const uint32_t address = at >> 9;
    const uint32_t next = address == loopEnd ? loopTarget : address + 1;
    pairs[i] = MakeWord(memory[address & kAddressMask], memory[next & kAddressMask]);
    at += step;
  }
  // The last group's lanes past the run blend zeros, whose blends are never
  // read: one vector store, where a fill of up to seven words would be a call.
  const U16x8 zeros{};
  std::memcpy(&pairs[count], &zeros, sizeof zeros);
  // The fractions need only the positions' low 9 bits, which 16-bit lanes
  // keep exactly as they wrap.
  U16x8 positions = static_cast<uint16_t>(position) + kLaneNumbers * static_cast<uint16_t>(step);
  const auto groupStep = static_cast<uint16_t>(step * kBlendLanes);
  for (size_t i = 0; i < count; i += kBlendLanes) {
    U16x8 group;
    std::memcpy(&group, &pairs[i], sizeof group);
    BlendLanes(group, positions, &biased[i]);
    positions += groupStep;
  }
  const auto biasLeft = static_cast<int64_t>(uint64_t{gainLeft} * kBlendBias);
  const auto biasRight = static_cast<int64_t>(uint64_t{gainRight} * kBlendBias);
  for (size_t i = 0; i < count; ++i) {
    left[i] += static_cast<int64_t>(uint64_t{biased[i]} * gainLeft) - biasLeft;
    right[i] += static_cast<int64_t>(uint64_t{biased[i]} * gainRight) - biasRight;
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
    if (count == 1) {
      // A run of one sample (a ramp that steps every sample, the voice's
      // last): the reference's own step costs less than the lanes' set-up.
      MixOne(memory, left[done], right[done]);
      ++done;
      continue;
    }
    const uint32_t gain = VolumeGain(static_cast<uint16_t>(volume >> 4));
    const uint32_t loopEnd = (control & kVoiceLoop) != 0 ? end >> 9 : kNoLoopEnd;
    const auto panLeft = static_cast<uint32_t>(kPanLeft[pan & 0x0Fu]);
    const auto panRight = static_cast<uint32_t>(kPanRight[pan & 0x0Fu]);
    MixRun(memory.data(), position, step, end >> 9, loopEnd, loopStart >> 9, gain * panLeft, gain * panRight,
           left.data() + done, right.data() + done, count);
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
