// The effect commands: what each effect does on the row tick and on the
// later ticks of its row.
#include "audio/player/effects.h"

#include <algorithm>

#include "audio/player/player.h"
#include "platform/bits.h"

namespace ironbars::audio::player {

namespace {
constexpr uint16_t kPortamentoHighest = 113;  // the shortest period portamento up reaches
// A longer period is a lower note, so this is the largest period a downward slide can leave.
constexpr uint16_t kPortamentoLowest = 908;
// Vibrato has its own bounds, and they limit only the period sent to the voice, never the
// channel's stored one.
constexpr int32_t kVibratoShortest = 108;
constexpr int32_t kVibratoLongest = 907;
constexpr uint8_t kFullVolume = 64;
constexpr uint8_t kTempoFloor = 48;  // F below this sets the speed, from it the tempo

// The factor is 16.16 fixed point: 0x10000 leaves the period as it is, 0x8000 would turn 428 into
// 214. The product is 64-bit so that no factor can overflow it.
uint16_t Scaled(uint16_t period, uint32_t factor) { return static_cast<uint16_t>((uint64_t{period} * factor) >> 16); }
}  // namespace

// Mostly stores what LaterTickEffect will work from. Changes due on this tick are asked for
// through `row`, not written to the voice here.
void Player::RowTickEffect(uint8_t c, RowFlags& row) {
  ChannelState& ch = channels[c];
  const uint8_t xx = ch.parameter;
  const uint8_t x = xx >> 4;
  const uint8_t y = xx & 0x0F;
  switch (ch.effect) {
    case Effect::kArpeggio:
      // A zero parameter must switch the arpeggio off, or the later ticks would go on cycling
      // through the old factors.
      if (xx == 0) {
        ch.arpeggioOn = false;
        return;
      }
      ch.effectLimit = xx;
      ch.effectCounter = 0;
      // Entry 0 is the plain note; the counter picks between the three on the later ticks.
      ch.arpeggioFactors = {0x10000, ArpeggioTable[x], ArpeggioTable[y]};
      ch.arpeggioOn = true;
      return;
    case Effect::kTonePortamento:
      // A zero parameter keeps the step in effectLimit, a field that arpeggio, retrigger, note cut
      // and note delay also write.
      if (xx != 0) ch.effectLimit = xx;
      if (state.cellPeriod != 0) ch.portamentoTarget = state.cellPeriod;
      return;
    case Effect::kVibrato:
      // Each nibble is remembered on its own, so 40y changes only the depth and 4x0 only the
      // speed.
      if (x != 0) ch.vibratoSpeed = x;
      if (y != 0) ch.vibratoDepth = y;
      return;
    case Effect::kTonePortamentoVolumeSlide:
      // The parameter here is the volume slide, so the pitch step stays whatever effectLimit
      // holds.
      if (state.cellPeriod != 0) ch.portamentoTarget = state.cellPeriod;
      return;
    case Effect::kSampleOffset: {
      uint8_t offset = xx;
      if (offset == 0) offset = ch.offsetMemory;
      ch.offsetMemory = offset;
      // The unit is 128 bytes: parameter 10h stores 32, which is 4,096 bytes.
      state.sampleOffset = static_cast<uint16_t>(2 * offset);  // xx * 256 bytes
      return;
    }
    case Effect::kPositionJump:
      state.jumpGiven = true;
      state.targetOrder = xx;
      // A jump and a break combine in either order: a break already pending keeps its row here,
      // and a break after a jump keeps the jump's order.
      if (!state.breakPending) state.breakRow = 0;
      state.breakPending = true;
      return;
    case Effect::kSetVolume:
      // Not limited here; the volume lookup keeps it to 64.
      ch.volume = xx;
      row.setVolume = true;
      return;
    case Effect::kPatternBreak:
      state.breakPending = true;
      state.breakRow = xx;
      if (!state.jumpGiven) state.targetOrder = LowByte(state.orderPosition + 1u);
      return;
    case Effect::kExtended:
      RowTickExtended(c, x, y, row);
      return;
    case Effect::kSetSpeed:
      if (xx < kTempoFloor) {
        state.speed = xx;
      } else {
        // The tempo table starts at tempo 32, so the lowest parameter to get here, 48, reads entry
        // 16.
        state.tickTimer = TempoTimerTable[xx - 32u];
      }
      return;
    default:
      // The portamentos up and down, vibrato with a volume slide and the
      // volume slide act on the later ticks only; tremolo and 8 on none.
      return;
  }
}

void Player::RowTickExtended(uint8_t c, uint8_t x, uint8_t y, RowFlags& row) {
  ChannelState& ch = channels[c];
  switch (static_cast<ExtendedEffect>(x)) {
    case ExtendedEffect::kFinePortamentoUp:
      // The subtraction is done in 32 bits, so it can go below zero without wrapping: period 115
      // less 5 gives 110, which is raised to 113.
      ch.period = static_cast<uint16_t>(std::max<int32_t>(ch.period - y, kPortamentoHighest));
      row.setFrequency = true;
      return;
    case ExtendedEffect::kFinePortamentoDown:
      ch.period = static_cast<uint16_t>(std::min<int32_t>(ch.period + y, kPortamentoLowest));
      row.setFrequency = true;
      return;
    case ExtendedEffect::kPatternLoop:
      if (y == 0) {
        state.loopStartRow = LowByte(state.row);
      } else if (!state.loopActive) {
        state.loopTarget = static_cast<uint8_t>(y + 1);
        state.loopCounter = 0;
        state.loopEndRow = LowByte(state.row);
        state.loopActive = true;
      }
      return;
    case ExtendedEffect::kRetrigger:
    case ExtendedEffect::kNoteCut:
      ch.effectLimit = y;
      ch.effectCounter = 0;
      return;
    case ExtendedEffect::kFineVolumeUp:
      ch.volume = static_cast<uint8_t>(std::min<int32_t>(ch.volume + y, kFullVolume));
      row.setVolume = true;
      return;
    case ExtendedEffect::kFineVolumeDown:
      ch.volume = static_cast<uint8_t>(std::max<int32_t>(ch.volume - y, 0));
      row.setVolume = true;
      return;
    case ExtendedEffect::kNoteDelay:
      // Cancels the start the cell asked for; LaterTickExtended plays the note when the counter
      // reaches y.
      row.trigger = false;
      ch.effectLimit = y;
      ch.effectCounter = 0;
      return;
    case ExtendedEffect::kPatternDelay:
      // Only the command that starts the delay stores the row count. One met while it is active
      // just clears the first-pass flag, leaving the count in progress alone.
      if (!state.delayActive) {
        state.delayActive = true;
        state.delayFirstPass = true;
        state.delayRows = y;
        state.delayPass = 0;
      } else {
        state.delayFirstPass = false;
      }
      return;
    default:
      return;
  }
}

// Moves the stored period towards the target by effectLimit and stops exactly on it: from 428 to
// 404 in steps of 10 goes 418, 408, 404. Once there, it writes nothing more to the voice.
void Player::TonePortamentoStep(uint8_t c) {
  ChannelState& ch = channels[c];
  if (ch.period == ch.portamentoTarget) return;
  if (ch.period < ch.portamentoTarget) {
    ch.period = static_cast<uint16_t>(std::min<int32_t>(ch.period + ch.effectLimit, ch.portamentoTarget));
  } else {
    ch.period = static_cast<uint16_t>(std::max<int32_t>(ch.period - ch.effectLimit, ch.portamentoTarget));
  }
  SetVoicePeriod(c, ch.period);
}

void Player::VibratoStep(uint8_t c) {
  ChannelState& ch = channels[c];
  // The position wraps at 256, one full cycle. Bits 2-6 pick one of 32 table entries and bit 7 the
  // half, so speed 4 moves four entries a tick and completes a cycle in 16 ticks.
  ch.vibratoPosition = LowByte(ch.vibratoPosition + 4u * ch.vibratoSpeed);
  int32_t delta = (int32_t{VibratoTable[(ch.vibratoPosition >> 2) & 31u]} * ch.vibratoDepth) >> 7;
  // The first half shortens the period and so raises the pitch; the second lowers it.
  if ((ch.vibratoPosition & 0x80u) == 0) delta = -delta;
  // The offset is applied to the unchanged ch.period each time, so the vibrato never drifts away
  // from the note.
  SetVoicePeriod(c, static_cast<uint16_t>(std::clamp(ch.period + delta, kVibratoShortest, kVibratoLongest)));
}

void Player::VolumeSlideStep(uint8_t c, uint8_t parameter) {
  ChannelState& ch = channels[c];
  const uint8_t x = parameter >> 4;
  const uint8_t y = parameter & 0x0F;
  // The upward nibble wins when both are set: 2Fh raises the volume by 2 and ignores the F.
  if (x != 0) {
    ch.volume = static_cast<uint8_t>(std::min<int32_t>(ch.volume + x, kFullVolume));
  } else {
    ch.volume = static_cast<uint8_t>(std::max<int32_t>(ch.volume - y, 0));
  }
  SetVoiceVolume(c, ch.volume);
}

void Player::LaterTickEffect(uint8_t c) {
  ChannelState& ch = channels[c];
  const uint8_t xx = ch.parameter;
  switch (ch.effect) {
    case Effect::kArpeggio:
      if (!ch.arpeggioOn) return;
      // The row tick left the counter at 0, so the later ticks use factors 1, 2, 0, 1, 2 and so
      // on.
      ch.effectCounter = ch.effectCounter >= 2 ? 0 : static_cast<uint8_t>(ch.effectCounter + 1);
      SetVoicePeriod(c, Scaled(ch.period, ch.arpeggioFactors[ch.effectCounter]));
      return;
    case Effect::kPortamentoUp:
      ch.period = static_cast<uint16_t>(std::max<int32_t>(ch.period - xx, kPortamentoHighest));
      SetVoicePeriod(c, ch.period);
      return;
    case Effect::kPortamentoDown:
      ch.period = static_cast<uint16_t>(std::min<int32_t>(ch.period + xx, kPortamentoLowest));
      SetVoicePeriod(c, ch.period);
      return;
    case Effect::kTonePortamento:
      TonePortamentoStep(c);
      return;
    case Effect::kVibrato:
      VibratoStep(c);
      return;
    case Effect::kTonePortamentoVolumeSlide:
      TonePortamentoStep(c);
      VolumeSlideStep(c, xx);
      return;
    case Effect::kVibratoVolumeSlide:
      VibratoStep(c);
      VolumeSlideStep(c, xx);
      return;
    case Effect::kVolumeSlide:
      VolumeSlideStep(c, xx);
      return;
    case Effect::kExtended:
      LaterTickExtended(c, xx >> 4, xx & 0x0F);
      return;
    default:
      return;
  }
}

void Player::LaterTickExtended(uint8_t c, uint8_t x, uint8_t y) {
  ChannelState& ch = channels[c];
  switch (static_cast<ExtendedEffect>(x)) {
    case ExtendedEffect::kRetrigger:
      ch.effectCounter = WrapAdd<uint8_t>(ch.effectCounter, 1);
      // With y = 3 the note restarts on later ticks 3, 6, 9; with 0 or 1, on each later tick.
      if (ch.effectCounter >= y) {
        ch.effectCounter = 0;
        // Sample numbers start at 1 and TriggerNote takes an index from 0; sample 0 means the
        // channel has had none yet.
        if (ch.sample != 0) TriggerNote(c, static_cast<uint8_t>(ch.sample - 1), ch.volume, ch.period);
      }
      return;
    case ExtendedEffect::kNoteCut:
      ch.effectCounter = WrapAdd<uint8_t>(ch.effectCounter, 1);
      // Silences only the voice. ch.volume keeps its value, so a later volume slide continues from
      // there.
      if (ch.effectCounter == y) SetVoiceVolume(c, 0);
      return;
    case ExtendedEffect::kNoteDelay:
      ch.effectCounter = WrapAdd<uint8_t>(ch.effectCounter, 1);
      // The equality starts the note once, on later tick y. If the row ends before that tick, this
      // command does not start it.
      if (ch.effectCounter == y && ch.sample != 0) {
        TriggerNote(c, static_cast<uint8_t>(ch.sample - 1), ch.volume, ch.period);
      }
      return;
    default:
      return;
  }
}

}  // namespace ironbars::audio::player
