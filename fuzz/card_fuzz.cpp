// The card model under arbitrary input, in two parts. Any read outside the
// card's memory or tables and any undefined arithmetic is a finding, and so
// is any difference between the fast mixer and the reference loop.
//
// First a voice in any state (the input's first 24 bytes give every field)
// mixed over memory full of different bytes, by both mixers, in pieces the
// input chooses: the same sums and the same voice after. Then arbitrary port
// writes between runs of the voice engine (any register values, addresses,
// loops, frequencies, ramps and timers) to two cards, one per mixer: the same
// output and the same voices after every run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <span>
#include <vector>

#include "platform/card_voice.h"
#include "platform/machine_time.h"
#include "platform/sound_card.h"

namespace {

using namespace ironbars::platform;

class CapturingSink final : public AudioSink {
 public:
  void WriteFrames(std::span<const int16_t> interleaved) override {
    samples.insert(samples.end(), interleaved.begin(), interleaved.end());
  }
  std::vector<int16_t> samples;
};

constexpr size_t kVoiceBytes = 24;

uint32_t Bytes(const uint8_t* at, size_t count) {
  uint32_t value = 0;
  for (size_t i = 0; i < count; ++i) value |= uint32_t{at[i]} << (8 * i);
  return value;
}

void CompareMixersOnOneVoice(const uint8_t* data) {
  static const std::vector<uint8_t> memory = [] {
    std::vector<uint8_t> bytes(kCardMemoryBytes);
    std::minstd_rand random(1);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    return bytes;
  }();
  constexpr uint32_t kRegisterAddress = (1u << 29) - 1;  // what the address registers can hold
  CardVoice voice;
  voice.control = data[0];
  voice.frequency = static_cast<uint16_t>(Bytes(data + 1, 2));
  voice.loopStart = Bytes(data + 3, 4) & kRegisterAddress;
  voice.end = Bytes(data + 7, 4) & kRegisterAddress;
  voice.position = Bytes(data + 11, 4) & kRegisterAddress;
  voice.rampRate = data[15];
  voice.rampStart = data[16];
  voice.rampEnd = data[17];
  voice.volume = static_cast<uint16_t>(Bytes(data + 18, 2));
  voice.volumeControl = data[20];
  voice.pan = data[21] & 0x0Fu;
  voice.rampCounter = static_cast<uint16_t>(data[22] * 2u);  // up to the longest ramp period and past it
  const size_t frames = 1 + size_t{data[23]} * 8;
  const size_t piece = 1 + data[23] % 61u;

  std::vector<int64_t> left(2 * frames, 0);
  std::vector<int64_t> right(2 * frames, 0);
  CardVoice reference = voice;
  for (size_t f = 0; f < frames && reference.Playing(); ++f) reference.MixOne(memory, left[f], right[f]);
  CardVoice fast = voice;
  for (size_t at = 0; at < frames; at += piece) {
    const size_t n = std::min(piece, frames - at);
    fast.Mix(memory, std::span(left).subspan(frames + at, n), std::span(right).subspan(frames + at, n));
  }
  if (!(fast == reference)) std::abort();
  for (size_t f = 0; f < frames; ++f) {
    if (left[f] != left[frames + f] || right[f] != right[frames + f]) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kVoiceBytes) return 0;
  CompareMixersOnOneVoice(data);
  data += kVoiceBytes;
  size -= kVoiceBytes;

  SoundCard cards[2];
  CapturingSink sinks[2];
  cards[1].SetMixer(CardMixer::kReference);
  for (size_t i = 0; i < 2; ++i) {
    cards[i].SetIrqRaiser([](uint8_t) {});
    cards[i].SetAudioSink(&sinks[i]);
  }
  // Records of four bytes: a port choice, a value (two bytes) and how many
  // output samples to run afterwards.
  constexpr uint16_t kPorts[] = {card_port::kMixControl,     card_port::kIrqStatus,     card_port::kTimerControl,
                                 card_port::kTimerData,      card_port::kIrqDmaControl, card_port::kVoiceSelect,
                                 card_port::kRegisterSelect, card_port::kDataLow,       card_port::kDataHigh,
                                 card_port::kMemoryData};
  for (size_t at = 0; at + 4 <= size; at += 4) {
    const uint16_t port = kPorts[data[at] % std::size(kPorts)];
    const auto value = static_cast<uint16_t>(data[at + 1] | data[at + 2] << 8);
    const uint64_t samples = uint64_t{data[at + 3]} * 16;
    for (SoundCard& card : cards) {
      if ((data[at] & 0x80) != 0) {
        card.In8(port);
      } else if ((data[at] & 0x40) != 0 && port == card_port::kDataLow) {
        card.Out16(port, value);
      } else {
        card.Out8(port, static_cast<uint8_t>(value & 0xFF));
      }
      card.RunUntil(SoundCard::TimeOfSample(card.SamplesRendered() + samples));
    }
    if (sinks[0].samples != sinks[1].samples) std::abort();
    for (size_t v = 0; v < kCardVoiceCount; ++v) {
      if (!(cards[0].Voice(v) == cards[1].Voice(v))) std::abort();
    }
    for (CapturingSink& sink : sinks) sink.samples.clear();
  }
  return 0;
}
