// Finding the card, preparing it, and starting and stopping the song.
#include <cstdio>
#include <string_view>

#include "audio/player/player.h"
#include "platform/bits.h"
#include "platform/ports.h"
#include "platform/sound_card.h"

namespace ironbars::audio::player {

using namespace platform;

namespace {
constexpr size_t kSettingsLength = 20;
constexpr std::string_view kVariable = "ULTRASND=";
// Mix control: both lines off and the latches on, first with the IRQ latch
// selected (4Bh), then without (0Bh); at the end line out on (09h).
constexpr uint8_t kMixQuietLatchIrq = kMixIrqLatchSelect | kMixLatchesOn | kMixLineOutOff | kMixLineInOff;
constexpr uint8_t kMixQuiet = kMixLatchesOn | kMixLineOutOff | kMixLineInOff;
constexpr uint8_t kMixLineOutOn = kMixLatchesOn | kMixLineInOff;
constexpr uint8_t kResetHold = 0x00;
constexpr uint8_t kResetRunWithOutputAndIrq = kResetRun | kResetOutput | kResetIrq;
constexpr size_t kPlayedVoices = 14;  // the card's fewest: output at 44,100 Hz
constexpr uint8_t kAllLinesEnabled = 0x00;
}  // namespace

std::string FormatCardWrite(const CardWrite& write) {
  char line[48];
  const std::string voice = write.voice < 0 ? "-" : std::to_string(write.voice);
  std::snprintf(line, sizeof line, "%u %s %02X %04X", static_cast<unsigned>(write.tick), voice.c_str(),
                static_cast<unsigned>(write.reg), static_cast<unsigned>(write.value));
  return line;
}

Player::Player(platform::Pc& pc, uint16_t& cardPort, SongView song) : pc_(pc), cardPort_(cardPort), song_(song) {
  tickHandler_ = pc_.RegisterHandler([this] { TickInterrupt(); });
  namespace layout = assets::module_layout;
  state.songLength = std::min<uint16_t>(song_.header[layout::kSongLength], layout::kOrderEntries);
}

void Player::SelectVoice(uint8_t voice) {
  selectedVoice_ = voice;
  pc_.Out8(Port(card_port::kVoiceSelect), voice);
}

void Player::Write8(uint8_t reg, uint8_t value) {
  pc_.Out8(Port(card_port::kRegisterSelect), reg);
  pc_.Out8(Port(card_port::kDataHigh), value);
  if (observer_) {
    observer_({interruptCalls, reg < card_reg::kActiveVoices ? int16_t{selectedVoice_} : int16_t{-1}, reg, value,
               inInterrupt_});
  }
}

void Player::Write16(uint8_t reg, uint16_t value) {
  pc_.Out8(Port(card_port::kRegisterSelect), reg);
  pc_.Out16(Port(card_port::kDataLow), value);
  if (observer_) {
    observer_({interruptCalls, reg < card_reg::kActiveVoices ? int16_t{selectedVoice_} : int16_t{-1}, reg, value,
               inInterrupt_});
  }
}

uint8_t Player::Read8(uint8_t reg) {
  pc_.Out8(Port(card_port::kRegisterSelect), reg);
  return pc_.In8(Port(card_port::kDataHigh));
}

// Six reads of the data port give the card time to settle after an address
// or reset write.
void Player::CardDelay() {
  for (int i = 0; i < 6; ++i) pc_.In8(Port(card_port::kMemoryData));
}

void Player::TimerCommand(uint8_t value) {
  pc_.Out8(Port(card_port::kTimerControl), kAdlibTimerCommand);
  pc_.Out8(Port(card_port::kTimerData), value);
}

bool Player::ReadCardSettings(std::span<const uint8_t> environment) {
  // A forward scan that never backs up: a partial match is dropped at the
  // first character that differs, and that character is not looked at again.
  size_t matched = 0;
  size_t at = 0;
  bool previousWasZero = true;
  for (; at < environment.size(); ++at) {
    const auto c = static_cast<char>(environment[at]);
    if (c == '\0' && previousWasZero) return false;  // the empty string ends the block
    previousWasZero = c == '\0';
    if (c == kVariable[matched]) {
      if (++matched == kVariable.size()) break;
    } else {
      matched = 0;
    }
  }
  if (matched != kVariable.size()) return false;

  // The value goes over the default text from its first character, up to its
  // terminating zero and never past the text's 20 characters.
  for (size_t i = 0; i < kSettingsLength && at + 1 + i < environment.size(); ++i) {
    const auto c = static_cast<char>(environment[at + 1 + i]);
    if (c == '\0') break;
    settings.CardSettingsText[i] = c;
  }
  // The first IRQ stands at characters 8 and 9 when the port has three
  // digits and each DMA channel one.
  const int first = settings.CardSettingsText[8] - '0';
  const int second = settings.CardSettingsText[9] - '0';
  const int irq = first == 1 ? 10 + second : first;
  if (irq >= 0 && irq <= 15) {
    settings.CardIrq = static_cast<uint16_t>(irq);
    settings.CardVector = IrqVectorTable[static_cast<size_t>(irq)];
  }
  return true;
}

uint16_t Player::ProbeCardPort() {
  for (uint16_t candidate : PortCandidates) {
    const auto select = static_cast<uint16_t>(candidate + card_port::kRegisterSelect);
    pc_.Out8(select, 1);
    if (pc_.In8(select) != 1) continue;
    pc_.Out8(select, 0);
    if (pc_.In8(select) != 0) continue;
    cardPort_ = candidate;
    return 0;
  }
  return 0xFFFF;
}

void Player::ResetCard() {
  pc_.Out8(Port(card_port::kMixControl), kMixQuietLatchIrq);
  pc_.Out8(Port(card_port::kIrqDmaControl), IrqLatchTable[settings.CardIrq & 0x0Fu]);
  pc_.Out8(Port(card_port::kMixControl), kMixQuiet);
  Write8(card_reg::kReset, kResetHold);
  for (int i = 0; i < 5; ++i) CardDelay();
  Write8(card_reg::kReset, kResetRun);
  Write8(card_reg::kDmaControl, 0);
  Write8(card_reg::kTimerControl, 0);
  Write8(card_reg::kSamplingControl, 0);
  Write8(card_reg::kActiveVoices, ActiveVoicesCode(kPlayedVoices));
  // Clear anything pending.
  pc_.In8(Port(card_port::kIrqStatus));
  Read8(card_reg::kDmaControl);
  Read8(card_reg::kSamplingControl);
  Read8(card_reg::kVoiceIrqStatus);
  for (uint8_t voice = 0; voice < kCardVoiceCount; ++voice) {
    SelectVoice(voice);
    Write8(card_reg::kVoiceControl, kVoiceStop);
    Write8(card_reg::kVolumeControl, kRampStop);
    Write16(card_reg::kFrequency, 0);
    Write16(card_reg::kLoopStartHigh, 0);
    Write16(card_reg::kLoopStartLow, 0);
    Write16(card_reg::kEndHigh, 0);
    Write16(card_reg::kEndLow, 0);
    Write16(card_reg::kPositionHigh, 0);
    Write16(card_reg::kPositionLow, 0);
    Write8(card_reg::kRampRate, 0);
    Write8(card_reg::kRampStart, 0x10);
    Write8(card_reg::kRampEnd, 0xE0);
    Write16(card_reg::kCurrentVolume, 0);
  }
  pc_.Out8(Port(card_port::kMixControl), kMixLineOutOn);
  Write8(card_reg::kReset, kResetRunWithOutputAndIrq);
}

uint16_t Player::InitPlayer() {
  ResetCard();
  for (uint8_t voice = 0; voice < PanTable.size(); ++voice) {
    SelectVoice(voice);
    Write8(card_reg::kPan, PanTable[voice]);
  }
  if (settings.CardIrq > 7) {
    pc_.DisableInterrupts();
    pc_.Out8(port::kPicSlaveMask, kAllLinesEnabled);
    pc_.EnableInterrupts();
  }
  pc_.DisableInterrupts();
  pc_.Out8(port::kPicMasterMask, kAllLinesEnabled);
  pc_.EnableInterrupts();
  state.orderPosition = 0;
  state.row = 0;
  state.speed = 6;
  state.tickTimer = {1, 6};
  return cardPort_;
}

void Player::StartPlayback() {
  state.speed = 6;
  pc_.DisableInterrupts();
  savedCardVector_ = pc_.DosGetVector(LowByte(settings.CardVector));
  pc_.DosSetVector(LowByte(settings.CardVector), tickHandler_);
  pc_.EnableInterrupts();
  Write8(card_reg::kTimerControl, 0);
  Write8(card_reg::kTimer1Count, 6);
  Write8(card_reg::kTimerControl, kTimer1IrqOn);
  TimerCommand(kTimerStart1);  // the first tick comes (256 - 6) x 80 us = 20 ms later
}

void Player::StopPlayback() {
  // The timer command register is still selected from the last tick.
  pc_.Out8(Port(card_port::kTimerData), kTimerClearFlags);
  Write8(card_reg::kTimerControl, 0);
  pc_.DisableInterrupts();
  pc_.DosSetVector(LowByte(settings.CardVector), savedCardVector_);
  pc_.EnableInterrupts();
  ResetCard();
}

}  // namespace ironbars::audio::player
