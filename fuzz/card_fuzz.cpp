// Drives the card model with arbitrary port writes between runs of its
// voice engine: any register values, addresses, loops, frequencies, ramps
// and timers. Any read outside the card's memory or tables, any undefined
// arithmetic, is a finding.
#include <cstddef>
#include <cstdint>

#include "platform/machine_time.h"
#include "platform/sound_card.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ironbars::platform;
  SoundCard card;
  card.SetIrqRaiser([](uint8_t) {});
  // Records of four bytes: a port choice, a value (two bytes) and how many
  // output samples to run afterwards.
  constexpr uint16_t kPorts[] = {card_port::kMixControl,    card_port::kIrqStatus,     card_port::kTimerControl,
                                 card_port::kTimerData,     card_port::kIrqDmaControl, card_port::kVoiceSelect,
                                 card_port::kRegisterSelect, card_port::kDataLow,      card_port::kDataHigh,
                                 card_port::kMemoryData};
  for (size_t at = 0; at + 4 <= size; at += 4) {
    const uint16_t port = kPorts[data[at] % std::size(kPorts)];
    const auto value = static_cast<uint16_t>(data[at + 1] | data[at + 2] << 8);
    if ((data[at] & 0x80) != 0) {
      card.In8(port);
    } else if ((data[at] & 0x40) != 0 && port == card_port::kDataLow) {
      card.Out16(port, value);
    } else {
      card.Out8(port, static_cast<uint8_t>(value & 0xFF));
    }
    const uint64_t samples = uint64_t{data[at + 3]} * 16;
    card.RunUntil(SoundCard::TimeOfSample(card.SamplesRendered() + samples));
  }
  return 0;
}
