#include "platform/sound_card.h"

#include <algorithm>

#include "platform/bits.h"

namespace ironbars::platform {

namespace {

// Card time runs in units of 1/441 us, in which an output sample (1/44,100
// s) and both timer steps (80 and 320 us) are whole numbers: timers then
// keep their period exactly, with no rounding drift.
constexpr uint64_t kUnitsPerSample = 10'000;
constexpr std::array<uint64_t, 2> kTimerStepUnits{80 * 441, 320 * 441};
// The two timers' bits, by timer.
constexpr std::array<uint8_t, 2> kTimerIrqEnable{kTimer1IrqOn, kTimer2IrqOn};
constexpr std::array<uint8_t, 2> kTimerExpired{kIrqStatusTimer1, kIrqStatusTimer2};
constexpr std::array<uint8_t, 2> kTimerStart{kTimerStart1, kTimerStart2};
// IRQ lines by the latch's code.
constexpr std::array<uint8_t, 8> kIrqByLatchCode{0, 2, 5, 3, 7, 11, 12, 15};

// The registers that hold 16 bits, by their write index (reads set bit 7).
bool IsWordRegister(uint8_t index) {
  switch (index & 0x7Fu) {
    case card_reg::kFrequency:
    case card_reg::kLoopStartHigh:
    case card_reg::kLoopStartLow:
    case card_reg::kEndHigh:
    case card_reg::kEndLow:
    case card_reg::kCurrentVolume:
    case card_reg::kPositionHigh:
    case card_reg::kPositionLow:
      return index < 0x40 || (index >= 0x80 && index <= 0x8D);
    case card_reg::kMemoryAddressLow:
      return index == card_reg::kMemoryAddressLow;
    default:
      return false;
  }
}

}  // namespace

// A sum's high 32 bits are its floor at the 16-bit scale, exactly, so that
// the saturation works in 32-bit lanes, which SSE2 has (it has no 64-bit
// arithmetic shift or compare).
int16_t SaturatedOutput(int64_t sum) {
  const auto scaled = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(sum) >> 32));
  return static_cast<int16_t>(std::clamp<int32_t>(scaled, INT16_MIN, INT16_MAX));
}

namespace {

uint32_t AddressHigh(uint32_t fixed, uint16_t high) { return (fixed & 0xFFFFu) | uint32_t{high & 0x1FFFu} << 16; }
uint32_t AddressLow(uint32_t fixed, uint16_t low) { return (fixed & ~0xFFFFu) | low; }

}  // namespace

SoundCard::SoundCard() : memory_(kCardMemoryBytes, 0) { mixBuffer_.reserve(2 * kMixChunkFrames); }

// Output sample k falls at k / 44,100 s. A write at machine time t takes
// effect from the first sample at or after t; the machine time of sample k
// is the last timer clock at or before it, so a write made then (an IRQ
// handler's) lands on sample k itself.
MachineTime SoundCard::TimeOfSample(uint64_t sample) { return MulDivFloor(sample, kPitInputHz, kCardSampleRate); }
uint64_t SoundCard::SampleAt(MachineTime time) { return MulDivCeil(time, kCardSampleRate, kPitInputHz); }

uint8_t SoundCard::IrqLine() const { return kIrqByLatchCode[irqLatch_ & 0x07u]; }

uint64_t SoundCard::TimerPeriodUnits(size_t which) const {
  return (256 - uint64_t{timers_[which].count}) * kTimerStepUnits[which];
}

void SoundCard::StartTimer(size_t which) {
  // A timer already running keeps its phase: the tick handler's restart
  // every tick does not stretch the period.
  Timer& timer = timers_[which];
  if (timer.running) return;
  timer.running = true;
  timer.nextExpiry = samplesRendered_ * kUnitsPerSample + TimerPeriodUnits(which);
}

std::optional<uint64_t> SoundCard::NextExpirySample() const {
  std::optional<uint64_t> next;
  for (const Timer& timer : timers_) {
    if (!timer.running) continue;
    const uint64_t sample = (timer.nextExpiry + kUnitsPerSample - 1) / kUnitsPerSample;
    next = next ? std::min(*next, sample) : sample;
  }
  return next;
}

std::optional<MachineTime> SoundCard::NextEvent() const {
  const auto sample = NextExpirySample();
  if (!sample) return std::nullopt;
  return TimeOfSample(*sample);
}

void SoundCard::ExpireTimersAt(uint64_t sample) {
  bool raise = false;
  for (size_t i = 0; i < timers_.size(); ++i) {
    Timer& timer = timers_[i];
    while (timer.running && (timer.nextExpiry + kUnitsPerSample - 1) / kUnitsPerSample <= sample) {
      timer.nextExpiry += TimerPeriodUnits(i);
      if ((timerControl_ & kTimerIrqEnable[i]) != 0) {
        irqStatus_ |= kTimerExpired[i];
        raise = true;
      }
    }
  }
  if (raise && (reset_ & kResetIrq) != 0 && IrqLine() != 0 && raiseIrq_) raiseIrq_(IrqLine());
}

void SoundCard::RunUntil(MachineTime now) {
  const uint64_t target = SampleAt(now);
  while (samplesRendered_ < target) {
    const auto expiry = NextExpirySample();
    const uint64_t stop = expiry && *expiry < target ? *expiry : target;
    Render(stop);
    if (expiry && *expiry <= samplesRendered_) ExpireTimersAt(samplesRendered_);
  }
  // Expiries that fall on the target sample itself are raised now, before
  // the handler's writes for that sample.
  if (const auto expiry = NextExpirySample(); expiry && *expiry <= samplesRendered_) {
    ExpireTimersAt(samplesRendered_);
  }
}

void SoundCard::Render(uint64_t untilSample) {
  if (!mixing_) {
    samplesRendered_ = std::max(samplesRendered_, untilSample);
    return;
  }
  const bool audible =
      (reset_ & (kResetRun | kResetOutput)) == (kResetRun | kResetOutput) && (mixControl_ & kMixLineOutOff) == 0;
  // The sums start each chunk at zero: the loop that reads them out clears
  // them, rather than a fill before every chunk.
  int64_t* left = mixLeft_.data();
  int64_t* right = mixRight_.data();
  while (samplesRendered_ < untilSample) {
    const auto frames = static_cast<size_t>(std::min<uint64_t>(untilSample - samplesRendered_, kMixChunkFrames));
    const std::span<int64_t> leftSums(left, frames);
    const std::span<int64_t> rightSums(right, frames);
    // Voice by voice over the chunk: a stopped voice costs one test.
    if ((reset_ & kResetRun) != 0) {
      for (size_t v = 0; v < activeVoices_; ++v) {
        CardVoice& voice = voices_[v];
        if (!voice.Playing()) continue;
        if (mixer_ == CardMixer::kReference) {
          for (size_t f = 0; f < frames && voice.Playing(); ++f) voice.MixOne(memory_, left[f], right[f]);
        } else {
          voice.Mix(memory_, leftSums, rightSums);
        }
      }
    }
    mixBuffer_.resize(2 * frames);
    int16_t* out = mixBuffer_.data();
    if (audible) {
      for (size_t f = 0; f < frames; ++f) {
        out[2 * f] = SaturatedOutput(left[f]);
        out[2 * f + 1] = SaturatedOutput(right[f]);
        left[f] = 0;
        right[f] = 0;
      }
    } else {
      std::fill(mixBuffer_.begin(), mixBuffer_.end(), int16_t{0});
      std::fill(leftSums.begin(), leftSums.end(), 0);
      std::fill(rightSums.begin(), rightSums.end(), 0);
    }
    samplesRendered_ += frames;
    if (sink_ != nullptr) sink_->WriteFrames(mixBuffer_);
  }
}

uint8_t SoundCard::In8(uint16_t offset) {
  switch (offset) {
    case card_port::kIrqStatus:
      return irqStatus_;
    case card_port::kVoiceSelect:
      return voiceSelect_;
    case card_port::kRegisterSelect:
      return registerSelect_;
    case card_port::kDataLow:
      return LowByte(ReadRegister(registerSelect_));
    case card_port::kDataHigh: {
      // 8-bit registers read here; 16-bit ones give their high byte.
      const uint16_t value = ReadRegister(registerSelect_);
      return IsWordRegister(registerSelect_) ? HighByte(value) : LowByte(value);
    }
    case card_port::kMemoryData:
      return memory_[memoryAddress_ & (kCardMemoryBytes - 1)];
    default:
      return 0xFF;
  }
}

void SoundCard::StoreMemory(uint32_t address, std::span<const uint8_t> bytes) {
  for (const uint8_t byte : bytes) {
    memory_[address & (kCardMemoryBytes - 1)] = byte;
    address = WrapAdd<uint32_t>(address, 1);
  }
}

uint16_t SoundCard::In16(uint16_t offset) {
  if (offset == card_port::kDataLow) return ReadRegister(registerSelect_);
  return MakeWord(In8(offset), In8(static_cast<uint16_t>(offset + 1)));
}

void SoundCard::Out8(uint16_t offset, uint8_t value) {
  switch (offset) {
    case card_port::kMixControl:
      mixControl_ = value;
      return;
    case card_port::kTimerControl:
      adlibIndex_ = value;
      return;
    case card_port::kTimerData:
      if (adlibIndex_ != kAdlibTimerCommand) return;
      if ((value & kTimerClearFlags) != 0) {
        irqStatus_ &= static_cast<uint8_t>(~(kTimerExpired[0] | kTimerExpired[1]));
        return;
      }
      for (size_t i = 0; i < timers_.size(); ++i) {
        if ((value & kTimerStart[i]) != 0)
          StartTimer(i);
        else
          timers_[i].running = false;
      }
      return;
    case card_port::kIrqDmaControl:
      if ((mixControl_ & kMixIrqLatchSelect) != 0) irqLatch_ = value;
      return;
    case card_port::kVoiceSelect:
      voiceSelect_ = value;
      return;
    case card_port::kRegisterSelect:
      registerSelect_ = value;
      return;
    case card_port::kDataLow:
      dataLow_ = value;
      return;
    case card_port::kDataHigh:
      // An 8-bit register takes this byte; a 16-bit one completes the word
      // begun at the low port.
      WriteRegister(registerSelect_, MakeWord(dataLow_, value));
      return;
    case card_port::kMemoryData:
      memory_[memoryAddress_ & (kCardMemoryBytes - 1)] = value;
      return;
    default:
      return;
  }
}

void SoundCard::Out16(uint16_t offset, uint16_t value) {
  if (offset == card_port::kDataLow) {
    WriteRegister(registerSelect_, value);
    return;
  }
  Out8(offset, LowByte(value));
  Out8(static_cast<uint16_t>(offset + 1), HighByte(value));
}

void SoundCard::WriteRegister(uint8_t index, uint16_t value) {
  const uint8_t byte = HighByte(value);  // 8-bit registers sit at the high data port
  CardVoice& voice = voices_[voiceSelect_ & 0x1Fu];
  switch (index) {
    case card_reg::kVoiceControl:
      voice.control = byte;
      return;
    case card_reg::kFrequency:
      voice.frequency = value;
      return;
    case card_reg::kLoopStartHigh:
      voice.loopStart = AddressHigh(voice.loopStart, value);
      return;
    case card_reg::kLoopStartLow:
      voice.loopStart = AddressLow(voice.loopStart, value);
      return;
    case card_reg::kEndHigh:
      voice.end = AddressHigh(voice.end, value);
      return;
    case card_reg::kEndLow:
      voice.end = AddressLow(voice.end, value);
      return;
    case card_reg::kRampRate:
      voice.rampRate = byte;
      return;
    case card_reg::kRampStart:
      voice.rampStart = byte;
      return;
    case card_reg::kRampEnd:
      voice.rampEnd = byte;
      return;
    case card_reg::kCurrentVolume:
      voice.volume = value;
      return;
    case card_reg::kPositionHigh:
      voice.position = AddressHigh(voice.position, value);
      return;
    case card_reg::kPositionLow:
      voice.position = AddressLow(voice.position, value);
      return;
    case card_reg::kPan:
      voice.pan = byte & 0x0Fu;
      return;
    case card_reg::kVolumeControl:
      voice.volumeControl = byte;
      voice.rampCounter = 0;
      return;
    case card_reg::kActiveVoices:
      activeVoices_ = std::max<size_t>(14, (byte & 0x1Fu) + 1u);
      return;
    case card_reg::kMemoryAddressLow:
      memoryAddress_ = (memoryAddress_ & 0xFF0000u) | value;
      return;
    case card_reg::kMemoryAddressHigh:
      memoryAddress_ = (memoryAddress_ & 0x00FFFFu) | uint32_t{byte} << 16;
      return;
    case card_reg::kTimerControl:
      timerControl_ = byte;
      return;
    case card_reg::kTimer1Count:
      timers_[0].count = byte;
      return;
    case card_reg::kTimer2Count:
      timers_[1].count = byte;
      return;
    case card_reg::kReset:
      reset_ = byte;
      if ((byte & kResetRun) == 0) {
        // Held in reset: the timers stop and nothing is pending.
        for (Timer& timer : timers_) timer.running = false;
        irqStatus_ = 0;
      }
      return;
    default:
      return;  // DMA, sampling and the registers the intro does not use
  }
}

uint16_t SoundCard::ReadRegister(uint8_t index) {
  const CardVoice& voice = voices_[voiceSelect_ & 0x1Fu];
  const auto high = [](uint32_t fixed) { return static_cast<uint16_t>(fixed >> 16); };
  const auto low = [](uint32_t fixed) { return static_cast<uint16_t>(fixed & 0xFFFFu); };
  const auto asByte = [](uint8_t b) { return static_cast<uint16_t>(b); };
  switch (index) {
    case card_reg::kReadBit | card_reg::kVoiceControl:
      return asByte(voice.control);
    case card_reg::kReadBit | card_reg::kFrequency:
      return voice.frequency;
    case card_reg::kReadBit | card_reg::kLoopStartHigh:
      return high(voice.loopStart);
    case card_reg::kReadBit | card_reg::kLoopStartLow:
      return low(voice.loopStart);
    case card_reg::kReadBit | card_reg::kEndHigh:
      return high(voice.end);
    case card_reg::kReadBit | card_reg::kEndLow:
      return low(voice.end);
    case card_reg::kReadBit | card_reg::kRampRate:
      return asByte(voice.rampRate);
    case card_reg::kReadBit | card_reg::kRampStart:
      return asByte(voice.rampStart);
    case card_reg::kReadBit | card_reg::kRampEnd:
      return asByte(voice.rampEnd);
    case card_reg::kReadBit | card_reg::kCurrentVolume:
      return voice.volume;
    case card_reg::kReadBit | card_reg::kPositionHigh:
      return high(voice.position);
    case card_reg::kReadBit | card_reg::kPositionLow:
      return low(voice.position);
    case card_reg::kReadBit | card_reg::kPan:
      return asByte(voice.pan);
    case card_reg::kReadBit | card_reg::kVolumeControl:
      return asByte(voice.volumeControl);
    case card_reg::kReadBit | card_reg::kActiveVoices:
      return asByte(ActiveVoicesCode(activeVoices_));
    case card_reg::kVoiceIrqStatus:
      return asByte(0xE0);  // no voice interrupt pending
    case card_reg::kReset:
      return asByte(reset_);
    default:
      return 0;  // DMA and sampling control read as clear
  }
}

}  // namespace ironbars::platform
