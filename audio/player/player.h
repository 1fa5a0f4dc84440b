#pragma once
// The music player: finds the card and prepares it, starts and stops the
// song, and plays it from the card's timer interrupt: the tick engine reads
// the patterns, the effect handlers shape the notes, and the voice output
// turns each channel into register writes on its voice.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "assets/module_layout.h"
#include "audio/player/effects.h"
#include "audio/player/player_tables.h"
#include "platform/pc.h"

namespace ironbars::audio::player {

// The module as the player reads it (assets/module_layout.h): the header
// (song length, order list, finetunes) and the patterns back to back.
struct SongView {
  std::span<const uint8_t, assets::module_layout::kHeaderBytes> header;
  std::span<const uint8_t> patterns;  // assets::module_layout::kPatternTableBytes
};

struct PlayerState {
  uint16_t orderPosition = 0;
  uint16_t pattern = 0;
  uint16_t row = 0;
  uint16_t speed = 6;
  uint16_t tick = 0;
  uint16_t channelCount = 4;
  uint16_t songLength = 30;
  TickTimer tickTimer{};
  // The cell being handled.
  uint8_t cellSample = 0;
  uint16_t cellPeriod = 0;
  Effect cellEffect = Effect::kArpeggio;
  uint8_t cellParameter = 0;
  // Twice the sample-offset parameter: cleared for each cell, and read by
  // the notes a later tick starts too.
  uint16_t sampleOffset = 0;
  bool breakPending = false;
  bool jumpGiven = false;
  uint8_t targetOrder = 0;
  uint8_t breakRow = 0;  // two decimal digits: high nibble tens, low units
  // Pattern delay.
  bool delayActive = false;
  bool delayFirstPass = false;
  uint8_t delayRows = 0;
  uint8_t delayPass = 0;
  // Pattern loop.
  bool loopActive = false;
  uint8_t loopStartRow = 0;
  uint8_t loopEndRow = 0;
  uint8_t loopTarget = 0;
  uint8_t loopCounter = 0;
};

// What one cell and its row-tick effect ask of the channel's voice on the
// row tick. HandleCell owns them: fresh for each cell, set by the cell and
// then by its effect, read once both have had their say.
struct RowFlags {
  bool trigger = false;
  bool setVolume = false;
  bool setFrequency = false;
  bool noSample = false;
};

struct ChannelState {
  uint8_t sample = 0;  // 1-31; 0 before the first
  uint8_t volume = 0;
  uint16_t period = 0;
  Effect effect = Effect::kArpeggio;
  uint8_t parameter = 0;
  uint16_t portamentoTarget = 0;
  uint8_t vibratoPosition = 0;
  uint8_t vibratoSpeed = 0;
  uint8_t vibratoDepth = 0;
  uint8_t offsetMemory = 0;
  uint8_t effectLimit = 0;
  uint8_t effectCounter = 0;
  bool arpeggioOn = false;
  std::array<uint32_t, 3> arpeggioFactors{};
};

inline constexpr size_t kChannelSlots = 32;

// Card settings from the environment.
struct CardSettings {
  std::string CardSettingsText = "220,7,7,5,7         ";  // 20 characters
  uint16_t CardIrq = 5;
  uint16_t CardVector = 0x0D;
};

// One register write the interrupt handler made: for --card-trace and the
// player's golden test.
struct CardWrite {
  uint32_t tick;  // handler calls so far, from 1
  int16_t voice;  // -1 for a global register
  uint8_t reg;
  uint16_t value;
  bool inInterrupt;  // made by the tick handler
};

// One write as a line of a card trace: "TICK VOICE REG VALUE", the voice in
// decimal or "-" for a global register, REG and VALUE in hexadecimal (for
// example "7 2 01 00C0").
std::string FormatCardWrite(const CardWrite& write);

class Player {
 public:
  Player(platform::Pc& pc, uint16_t& cardPort, SongView song);

  // Whether the environment holds ULTRASND; without it the defaults stay.
  [[nodiscard]] bool ReadCardSettings(std::span<const uint8_t> environment);
  // 0 and the port when a card answers, 0xFFFF otherwise.
  [[nodiscard]] uint16_t ProbeCardPort();
  uint16_t InitPlayer();
  void StartPlayback();
  void StopPlayback();
  void ResetCard();

  // The card's interrupt handler.
  void TickInterrupt();

  // Voice output.
  void TriggerNote(uint8_t voice, uint8_t sampleIndex, uint8_t volume, uint16_t period);
  void SetVoicePeriod(uint8_t voice, uint16_t period);
  void SetVoiceVolume(uint8_t voice, uint8_t volume);

  // Called for every register write, when set.
  void SetWriteObserver(std::function<void(const CardWrite&)> observer) { observer_ = std::move(observer); }

  PlayerState state;
  std::array<ChannelState, kChannelSlots> channels{};
  CardSettings settings;
  uint32_t interruptCalls = 0;

 private:
  // Port helpers.
  void SelectVoice(uint8_t voice);
  void Write8(uint8_t reg, uint8_t value);
  void Write16(uint8_t reg, uint16_t value);
  uint8_t Read8(uint8_t reg);
  void CardDelay();
  void TimerCommand(uint8_t value);
  uint16_t Port(uint16_t offset) const { return static_cast<uint16_t>(cardPort_ + offset); }

  void RowTick();
  void LaterTick();
  void HandleCell(uint8_t channel);
  // Effects, on the row tick and on the later ticks of the row.
  void RowTickEffect(uint8_t channel, RowFlags& row);
  void LaterTickEffect(uint8_t channel);
  void EndOfRow();
  uint8_t SampleFinetune(uint8_t sample) const;

  // Effect steps shared by several effects.
  void TonePortamentoStep(uint8_t channel);
  void VibratoStep(uint8_t channel);
  void VolumeSlideStep(uint8_t channel, uint8_t parameter);
  void RowTickExtended(uint8_t channel, uint8_t x, uint8_t y, RowFlags& row);
  void LaterTickExtended(uint8_t channel, uint8_t x, uint8_t y);

  platform::Pc& pc_;
  uint16_t& cardPort_;
  SongView song_;
  platform::FarPointer tickHandler_;
  platform::FarPointer savedCardVector_{};
  uint8_t selectedVoice_ = 0;
  bool inInterrupt_ = false;
  std::function<void(const CardWrite&)> observer_;
};

// The card's IRQ line per IRQ number, and the latch code the card wants.
inline constexpr std::array<uint8_t, 16> IrqVectorTable{0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
                                                        0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77};
inline constexpr std::array<uint8_t, 16> IrqLatchTable{0, 0, 1, 3, 0, 2, 0, 4, 0, 0, 0, 5, 6, 0, 0, 7};
inline constexpr std::array<uint16_t, 6> PortCandidates{0x210, 0x220, 0x230, 0x240, 0x250, 0x260};
inline constexpr std::array<uint8_t, 8> PanTable{3, 12, 12, 3, 3, 12, 12, 3};

}  // namespace ironbars::audio::player
