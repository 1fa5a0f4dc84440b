#pragma once
// Our model of the wavetable card: the GF1 chip's ports and registers as the
// intro drives them (card_registers.h lists them with their bits), 1 MiB of
// on-board sample memory, 32 voices of which the active ones are mixed into
// 44,100 Hz stereo, the two timers and the IRQ line.
//
// The card owns no thread and no clock. The machine tells it how far time
// has run (RunUntil) before every port access and at every event it asked
// for (NextEvent); the card then mixes the output samples up to that
// instant, so a register write takes effect at the first output sample at or
// after the write's machine time, and a timer raises its IRQ at the first
// output sample at or after its expiry. Output goes to an AudioSink.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/card_registers.h"
#include "platform/card_voice.h"
#include "platform/machine_time.h"

namespace ironbars::platform {

inline constexpr uint32_t kCardSampleRate = 44'100;
inline constexpr size_t kCardVoiceCount = 32;

// Receives the card's output as it is mixed: interleaved left, right.
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  virtual void WriteFrames(std::span<const int16_t> interleaved) = 0;
};

// How the card mixes its voices: block by block between events (the
// default), or sample by sample by the plain reference loop that the tests
// and the fuzz target hold the fast one to. Both give the same output.
enum class CardMixer { kBlocks, kReference };

// The output sample of a mix's sum (at 2^32 times the 16-bit scale): the
// sum's floor at the 16-bit scale, saturated to 16 bits.
int16_t SaturatedOutput(int64_t sum);

class SoundCard {
 public:
  SoundCard();

  void SetAudioSink(AudioSink* sink) { sink_ = sink; }
  // Without mixing the voices stand still and no output is made; registers
  // and timers work as ever. For runs that only need the song's control flow.
  void SetMixing(bool on) { mixing_ = on; }
  void SetMixer(CardMixer mixer) { mixer_ = mixer; }
  // The machine's IRQ input: called with the line the card's IRQ latch
  // selects when a timer interrupt is raised.
  void SetIrqRaiser(std::function<void(uint8_t line)> raise) { raiseIrq_ = std::move(raise); }

  // Port access at an offset from the base port; time must have been run up
  // to the access's instant first.
  uint8_t In8(uint16_t offset);
  void Out8(uint16_t offset, uint8_t value);
  uint16_t In16(uint16_t offset);
  void Out16(uint16_t offset, uint16_t value);

  // Stores `bytes` into sample memory from `address` on (wrapping at the
  // top), as writes through the memory data port would; the memory address
  // register is left as it is.
  void StoreMemory(uint32_t address, std::span<const uint8_t> bytes);

  // Mixes output up to (not including) the first sample at or after `now`
  // and raises the IRQ of every timer expiry that falls due by then.
  void RunUntil(MachineTime now);
  // The machine time of the next timer expiry's sample, if a timer runs.
  std::optional<MachineTime> NextEvent() const;

  // Inspection for the host and tests.
  uint64_t SamplesRendered() const { return samplesRendered_; }
  std::span<const uint8_t> Memory() const { return memory_; }
  const CardVoice& Voice(size_t index) const { return voices_[index]; }
  uint8_t IrqLine() const;
  size_t ActiveVoices() const { return activeVoices_; }

  static MachineTime TimeOfSample(uint64_t sample);
  static uint64_t SampleAt(MachineTime time);

 private:
  struct Timer {
    uint8_t count = 0;
    bool running = false;
    uint64_t nextExpiry = 0;  // in card time units (1/441 us)
  };

  // A write through either data port: a 16-bit register takes the word, an
  // 8-bit one its high byte, whichever port the write came through.
  void WriteRegister(uint8_t index, uint16_t value);
  uint16_t ReadRegister(uint8_t index);
  void StartTimer(size_t which);
  uint64_t TimerPeriodUnits(size_t which) const;
  std::optional<uint64_t> NextExpirySample() const;
  void Render(uint64_t untilSample);
  void ExpireTimersAt(uint64_t sample);

  std::vector<uint8_t> memory_;
  std::array<CardVoice, kCardVoiceCount> voices_{};
  size_t activeVoices_ = 14;
  uint8_t voiceSelect_ = 0;
  uint8_t registerSelect_ = 0;
  uint8_t dataLow_ = 0;
  uint32_t memoryAddress_ = 0;
  uint8_t mixControl_ = kMixLineInOff | kMixLineOutOff | kMixLatchesOn;  // as at power-on
  uint8_t irqLatch_ = 0;
  uint8_t adlibIndex_ = 0;
  uint8_t timerControl_ = 0;
  uint8_t reset_ = 0;
  uint8_t irqStatus_ = 0;
  std::array<Timer, 2> timers_{};

  uint64_t samplesRendered_ = 0;
  AudioSink* sink_ = nullptr;
  bool mixing_ = true;
  CardMixer mixer_ = CardMixer::kBlocks;
  std::function<void(uint8_t)> raiseIrq_;
  std::vector<int16_t> mixBuffer_;
  // The chunk's sums (at 2^32 times the 16-bit scale), zero between chunks.
  static constexpr size_t kMixChunkFrames = 512;
  std::array<int64_t, kMixChunkFrames> mixLeft_{};
  std::array<int64_t, kMixChunkFrames> mixRight_{};
};

}  // namespace ironbars::platform
