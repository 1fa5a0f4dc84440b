// The tick engine: the card's timer interrupt, one tick per call. Every
// `speed` ticks it reads a row of the pattern and starts notes; on the ticks
// between it runs the continuous effects.
#include "audio/player/player.h"
#include "platform/bits.h"
#include "platform/pic.h"
#include "platform/ports.h"
#include "platform/sound_card.h"

namespace ironbars::audio::player {

using namespace platform;
namespace layout = assets::module_layout;

namespace {
constexpr uint8_t kTimerFlags = kIrqStatusTimer1 | kIrqStatusTimer2;
constexpr uint16_t kHighestPeriod = 1712;
}  // namespace

void Player::TickInterrupt() {
  const uint8_t status = pc_.In8(Port(card_port::kIrqStatus));
  if ((status & kTimerFlags) == 0) {
    // Not the player's interrupt: the handler that was there before gets it.
    pc_.CallHandler(savedCardVector_, LowByte(settings.CardVector));
    return;
  }
  pc_.Out8(port::kPicMasterCommand, kEndOfInterrupt);
  if (settings.CardIrq > 7) pc_.Out8(port::kPicSlaveCommand, kEndOfInterrupt);

  ++interruptCalls;
  inInterrupt_ = true;
  struct Leave {
    bool& flag;
    ~Leave() { flag = false; }
  } leave{inInterrupt_};

  // Reload and restart the timer from TickTimer: a tempo change takes
  // effect from the next tick.
  const bool timer2 = state.tickTimer.timer == 2;
  pc_.Out8(Port(card_port::kTimerData), kTimerClearFlags);
  Write8(card_reg::kTimerControl, 0);
  Write8(timer2 ? card_reg::kTimer2Count : card_reg::kTimer1Count, state.tickTimer.count);
  Write8(card_reg::kTimerControl, timer2 ? kTimer2IrqOn : kTimer1IrqOn);
  TimerCommand(timer2 ? kTimerStart2 : kTimerStart1);

  state.tick = WrapAdd<uint16_t>(state.tick, 1);
  // Signed: a speed of 0 makes every tick a row tick, as 1 does.
  if (static_cast<int16_t>(state.tick) < static_cast<int16_t>(state.speed)) {
    LaterTick();
  } else {
    RowTick();
  }
}

void Player::LaterTick() {
  for (uint8_t c = 0; c < state.channelCount && c < kChannelSlots; ++c) LaterTickEffect(c);
}

uint8_t Player::SampleFinetune(uint8_t sample) const {
  if (sample == 0 || sample > kSampleSlots) return 0;
  return song_.header[layout::SampleRecordAt(sample) + layout::sample_record::kFinetune] & 0x0Fu;
}

void Player::RowTick() {
  state.tick = 0;
  if (state.row >= layout::kRowsPerPattern) {
    state.row = 0;
    ++state.orderPosition;
    if (state.orderPosition >= state.songLength) state.orderPosition = 0;
  }
  state.pattern = song_.header[layout::kOrderList + (state.orderPosition & (layout::kOrderEntries - 1))];
  state.breakPending = false;
  state.jumpGiven = false;
  // A row held by a pattern delay is decoded again on each pass, every
  // channel its own cell, but starts notes only on its first pass: from the
  // first held pass on no channel triggers, whichever channel holds the delay.
  if (state.delayActive) state.delayFirstPass = false;
  for (uint8_t c = 0; c < state.channelCount && c < layout::kChannels; ++c) HandleCell(c);
  EndOfRow();
}

void Player::HandleCell(uint8_t c) {
  ChannelState& ch = channels[c];
  // An order entry that names no pattern of the song plays as empty rows.
  const layout::PatternCell cell = state.pattern < layout::kSongPatterns
                                       ? layout::ReadCell(song_.patterns, state.pattern, state.row, c)
                                       : layout::PatternCell{};
  state.cellSample = cell.sample;
  state.cellPeriod = cell.period;
  state.cellEffect = static_cast<Effect>(cell.effect);
  state.cellParameter = cell.parameter;
  if (state.cellPeriod > kHighestPeriod) {
    state.cellPeriod = 0;
    state.cellSample = 0;
  }
  // Sample numbers beyond the 31 slots have no tables: no sample.
  if (state.cellSample > kSampleSlots) state.cellSample = 0;

  // This cell's row flags, clear to begin with: the cell sets them here, its
  // row-tick effect may change them, and the end of this function acts on
  // them.
  RowFlags row;
  state.sampleOffset = 0;
  // The end of a vibrato writes the period without it back.
  if (ch.effect == Effect::kVibrato && state.cellEffect != Effect::kVibrato) row.setFrequency = true;
  ch.effect = state.cellEffect;
  ch.parameter = state.cellParameter;

  if (state.cellPeriod != 0 || state.cellSample != 0) {
    row.trigger = true;
    uint16_t period = state.cellPeriod;
    bool fromCell = true;
    if (period == 0) {
      // A sample number alone: the volume of that sample, no restart.
      row.setVolume = true;
      row.trigger = false;
      ch.volume = SampleVolumeTable[state.cellSample - 1];
      period = ch.period;
      fromCell = false;
    }
    if (state.cellSample != 0) {
      ch.sample = state.cellSample;
    } else {
      row.noSample = true;
    }
    // Only periods read from the cell are tuned: a period taken from the
    // channel was tuned when it was read.
    if (fromCell) {
      if (const uint8_t finetune = SampleFinetune(ch.sample); finetune != 0) {
        period = static_cast<uint16_t>((uint64_t{period} * FinetuneTable[finetune]) >> 16);
      }
    }
    if (fromCell) state.cellPeriod = period;
    if (ch.effect == Effect::kTonePortamento || ch.effect == Effect::kTonePortamentoVolumeSlide) {
      row.trigger = false;
      row.setVolume = true;
      if (!row.noSample && ch.sample != 0) ch.volume = SampleVolumeTable[ch.sample - 1];
    } else {
      ch.period = ch.portamentoTarget = period;
      if (row.trigger && !row.noSample) ch.volume = SampleVolumeTable[ch.sample - 1];
    }
  }

  RowTickEffect(c, row);

  if (state.delayActive && !state.delayFirstPass) return;
  if (row.trigger) {
    // A note on a channel that has never had a sample has nothing to play.
    if (ch.sample != 0) TriggerNote(c, static_cast<uint8_t>(ch.sample - 1), ch.volume, ch.period);
    return;
  }
  if (row.setVolume) SetVoiceVolume(c, ch.volume);
  if (row.setFrequency) SetVoicePeriod(c, ch.period);
}

void Player::EndOfRow() {
  if (state.breakPending) {
    state.orderPosition = state.targetOrder >= state.songLength ? 0 : state.targetOrder;
    state.row = static_cast<uint16_t>((state.breakRow >> 4) * 10 + (state.breakRow & 0x0Fu));
    return;
  }
  if (state.delayActive) {
    ++state.delayPass;
    if (state.delayPass < state.delayRows) return;
    state.delayActive = false;
    state.delayRows = 0;
    state.delayPass = 0;
  }
  if (state.loopActive && state.row >= state.loopEndRow) {
    ++state.loopCounter;
    if (state.loopCounter == state.loopTarget) {
      state.loopActive = false;
      ++state.row;
    } else {
      state.row = state.loopStartRow;
    }
    return;
  }
  ++state.row;
}

}  // namespace ironbars::audio::player
