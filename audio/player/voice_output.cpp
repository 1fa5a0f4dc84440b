// Voice output: a channel's note, pitch and loudness as writes to its voice.
#include <algorithm>

#include "audio/player/player.h"
#include "platform/bits.h"
#include "platform/sound_card.h"

namespace ironbars::audio::player {

using namespace platform;

namespace {
constexpr uint8_t kRampUp = 0x00;
constexpr uint8_t kRampEveryOutputSample = 0x3F;  // rate bits 00: every sample, by 63

// Lookups that stay inside their tables whatever a pattern asks for: periods
// past the table are silent like those below 56, volumes above 64 are 64.
uint16_t FrequencyOf(uint16_t period) {
  return period < PeriodFrequencyTable.size() ? PeriodFrequencyTable[period] : 0;
}
uint16_t VolumeOf(uint8_t volume) { return VolumeTable[std::min<size_t>(volume, 64)]; }
}  // namespace

void Player::TriggerNote(uint8_t voice, uint8_t sampleIndex, uint8_t volume, uint16_t period) {
  if (sampleIndex >= kSampleSlots) return;
  SelectVoice(voice);
  Write8(card_reg::kVoiceControl, kVoiceStop);
  Write16(card_reg::kCurrentVolume, 0);
  const SampleVoiceRecord& r = SampleVoiceRecords[sampleIndex];
  const auto startHigh = WrapAdd<uint16_t>(r[0], state.sampleOffset);  // one unit is 128 bytes
  const std::array<std::pair<uint8_t, uint16_t>, 6> addresses{{{card_reg::kEndHigh, r[2]},
                                                               {card_reg::kEndLow, r[3]},
                                                               {card_reg::kLoopStartHigh, r[4]},
                                                               {card_reg::kLoopStartLow, r[5]},
                                                               {card_reg::kPositionHigh, startHigh},
                                                               {card_reg::kPositionLow, r[1]}}};
  for (const auto& [reg, value] : addresses) {
    Write16(reg, value);
    CardDelay();
  }
  Write8(card_reg::kRampEnd, HighByte(VolumeOf(volume)));
  Write8(card_reg::kRampStart, 1);
  Write8(card_reg::kRampRate, kRampEveryOutputSample);
  Write16(card_reg::kFrequency, FrequencyOf(period));
  // A sample offset that moves the start past the sample's end leaves the
  // voice stopped rather than playing whatever memory lies beyond.
  const uint32_t start = uint32_t{startHigh} << 7 | r[1] >> 9;
  const uint32_t end = uint32_t{r[2]} << 7 | r[3] >> 9;
  Write8(card_reg::kVoiceControl, start > end ? kVoiceStop : SampleLoopTable[sampleIndex]);
  Write8(card_reg::kVolumeControl, kRampUp);
}

void Player::SetVoicePeriod(uint8_t voice, uint16_t period) {
  SelectVoice(voice);
  Write16(card_reg::kFrequency, FrequencyOf(period));
  CardDelay();
}

void Player::SetVoiceVolume(uint8_t voice, uint8_t volume) {
  SelectVoice(voice);
  Write8(card_reg::kVolumeControl, kRampStop);
  Write16(card_reg::kCurrentVolume, VolumeOf(volume));
  CardDelay();
}

}  // namespace ironbars::audio::player
