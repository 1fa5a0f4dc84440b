#pragma once
// The player's constant tables: pitch and loudness in the card's units,
// finetune, arpeggio and vibrato multipliers, tempo timers and the samples'
// card addresses. Where a formula defines a table it is computed here at
// compile time.

#include <array>
#include <cstddef>
#include <cstdint>

#include "assets/module_layout.h"
#include "assets/sine_table.h"
#include "platform/card_registers.h"

namespace ironbars::audio::player {

inline constexpr uint16_t kLowestAudiblePeriod = 56;
inline constexpr size_t kPeriodEntries = 1816;  // periods 0-1815

namespace detail {

constexpr std::array<uint16_t, kPeriodEntries> MakePeriodFrequencyTable() {
  std::array<uint16_t, kPeriodEntries> table{};
  for (uint32_t p = kLowestAudiblePeriod; p < kPeriodEntries; ++p) {
    const uint32_t hz = (2 * 3'546'895u + p) / (2 * p);  // nearest integer of 3,546,895 / p
    table[p] = static_cast<uint16_t>(2 * ((hz * 512 + 22'050) / 44'100));
  }
  return table;
}

constexpr std::array<uint16_t, 65> MakeVolumeTable() {
  std::array<uint16_t, 65> table{};
  for (uint32_t v = 2; v <= 62; ++v) {
    const uint32_t a = 1024 * v - 256;
    uint32_t e = 0;
    while ((a >> (e + 1)) != 0) ++e;
    const uint32_t mantissa = ((a - (1u << e)) << 8) >> e;
    table[v] = static_cast<uint16_t>(e << 12 | mantissa << 4);
  }
  // The ends are set apart from the formula.
  table[0] = 0x0000;
  table[1] = 0x7000;
  table[63] = 0xFF70;
  table[64] = 0xFFF0;
  return table;
}

constexpr std::array<uint32_t, 16> MakeArpeggioTable() {
  constexpr std::array<uint32_t, 12> kPeriods{856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453};
  std::array<uint32_t, 16> table{};
  for (size_t i = 0; i < 16; ++i) table[i] = i < 12 ? (uint32_t{65'536} * kPeriods[i]) / 856 : 0x10000u;
  return table;
}

constexpr std::array<uint8_t, 32> MakeVibratoTable() {
  constexpr long double kPi = 3.14159265358979323846264338327950288L;
  std::array<uint8_t, 32> table{};
  for (int i = 0; i < 32; ++i) {
    const int folded = i <= 16 ? i : 32 - i;
    table[static_cast<size_t>(i)] =
        static_cast<uint8_t>(255.0L * assets::detail::QuarterSine(kPi * folded / 32) + 0.5L);
  }
  return table;
}

}  // namespace detail

// Frequency control (1/1024 sample per output sample at 44,100 Hz, even) for
// each period; 0 below period 56.
inline constexpr std::array<uint16_t, kPeriodEntries> PeriodFrequencyTable = detail::MakePeriodFrequencyTable();
// The card's logarithmic volume for module volumes 0-64.
inline constexpr std::array<uint16_t, 65> VolumeTable = detail::MakeVolumeTable();
// Period multipliers, 16.16, by finetune byte 0-15 (8-15 are -8 to -1).
inline constexpr std::array<uint32_t, 16> FinetuneTable{0x10000, 0xFE34,  0xFC69,  0xFA9D,  0xF8D2,  0xF707,
                                                        0xF536,  0xF370,  0x10F40, 0x10D28, 0x10B5C, 0x10945,
                                                        0x1077A, 0x105AE, 0x10396, 0x101C6};
// Period multipliers, 16.16, for a rise of 0-11 semitones; 12-15 are 1.0.
inline constexpr std::array<uint32_t, 16> ArpeggioTable = detail::MakeArpeggioTable();
// Half a sine wave, 0-255.
inline constexpr std::array<uint8_t, 32> VibratoTable = detail::MakeVibratoTable();

// A tick length: which card timer, and its count (the tick lasts 256 - count
// steps of 80 us on timer 1, 320 us on timer 2).
struct TickTimer {
  uint8_t timer = 1;
  uint8_t count = 6;
  friend constexpr bool operator==(TickTimer, TickTimer) = default;
};

namespace detail {

// Tempo t asks for ticks of 2.5 / t seconds. Our table takes, for each tempo,
// the timer and count whose tick comes nearest (timer 2 on a tie), then the
// rows the original table is known by, which the rule does not always give.
constexpr std::array<TickTimer, 224> MakeTempoTimerTable() {
  std::array<TickTimer, 224> table{};
  for (uint32_t tempo = 32; tempo <= 255; ++tempo) {
    const uint64_t want = 2'500'000'000u / tempo;  // ns
    const auto nearest = [want](uint64_t stepNs) {
      uint64_t steps = (want + stepNs / 2) / stepNs;
      if (steps < 1) steps = 1;
      if (steps > 256) steps = 256;
      const uint64_t got = steps * stepNs;
      return std::pair<uint64_t, uint64_t>{steps, got > want ? got - want : want - got};
    };
    const auto [steps1, error1] = nearest(80'000);
    const auto [steps2, error2] = nearest(320'000);
    table[tempo - 32] = error1 < error2 ? TickTimer{1, static_cast<uint8_t>(256 - steps1)}
                                        : TickTimer{2, static_cast<uint8_t>(256 - steps2)};
  }
  constexpr std::array<std::pair<uint32_t, TickTimer>, 11> kKnown{{{48, {2, 92}},
                                                                   {50, {2, 100}},
                                                                   {64, {2, 136}},
                                                                   {100, {2, 178}},
                                                                   {122, {2, 192}},
                                                                   {125, {2, 193}},
                                                                   {127, {1, 11}},
                                                                   {150, {2, 204}},
                                                                   {200, {2, 217}},
                                                                   {250, {1, 131}},
                                                                   {255, {2, 225}}}};
  for (const auto& [tempo, timer] : kKnown) table[tempo - 32] = timer;
  return table;
}

}  // namespace detail

// Tempos 32-255, index tempo - 32.
inline constexpr std::array<TickTimer, 224> TempoTimerTable = detail::MakeTempoTimerTable();

// The samples' places in card memory, as byte addresses: where a note starts,
// where the voice stops or turns back, where a loop turns back to, and
// whether it loops; with the default volume.
struct SampleLayout {
  uint32_t start;
  uint32_t end;
  uint32_t loopStart;
  bool looped;
  uint8_t volume;
};

inline constexpr size_t kSampleSlots = assets::module_layout::kSampleRecordCount;

namespace detail {
constexpr std::array<SampleLayout, kSampleSlots> MakeSampleLayouts() {
  std::array<SampleLayout, kSampleSlots> table{{
      {0, 3961, 0, false, 64},
      {3962, 4325, 3962, false, 64},
      {4326, 12325, 4326, false, 64},
      {12326, 12653, 12326, false, 64},
      {12654, 20653, 12654, false, 64},
      {20654, 28653, 20654, false, 64},
      {28654, 31259, 28654, false, 64},
      {31260, 34421, 32894, true, 64},
      {37374, 39473, 37374, false, 17},
      {39474, 41701, 39474, false, 64},
      {41702, 43827, 41702, false, 64},
      {43828, 50852, 50756, true, 64},
      {51828, 59827, 51828, false, 64},
      {59828, 63813, 59828, false, 64},
      {63814, 66670, 66574, true, 64},
      {12654, 20653, 68446, false, 7},
      {12894, 20653, 76446, false, 64},
      {4326, 12325, 84206, false, 16},
  }};
  // Samples 19-31 are empty: one looping byte each, at volume 0.
  for (uint32_t s = 19; s <= 31; ++s) {
    const uint32_t at = 92'206 + (s - 19);
    table[s - 1] = {at, at, at, true, 0};
  }
  return table;
}

constexpr uint16_t High(uint32_t address) { return static_cast<uint16_t>(address >> 7); }
constexpr uint16_t Low(uint32_t address) { return static_cast<uint16_t>((address & 0x7Fu) << 9); }
}  // namespace detail

inline constexpr std::array<SampleLayout, kSampleSlots> SampleLayouts = detail::MakeSampleLayouts();

// Six words in the card's address register form: start high, start low,
// end high, end low, loop start high, loop start low.
using SampleVoiceRecord = std::array<uint16_t, 6>;

namespace detail {
constexpr std::array<SampleVoiceRecord, kSampleSlots> MakeSampleVoiceRecords() {
  std::array<SampleVoiceRecord, kSampleSlots> table{};
  for (size_t i = 0; i < kSampleSlots; ++i) {
    const SampleLayout& s = SampleLayouts[i];
    table[i] = {High(s.start), Low(s.start), High(s.end), Low(s.end), High(s.loopStart), Low(s.loopStart)};
  }
  return table;
}
template <typename T, T SampleLayout::*Field>
constexpr std::array<uint8_t, kSampleSlots> Column() {
  std::array<uint8_t, kSampleSlots> table{};
  for (size_t i = 0; i < kSampleSlots; ++i) table[i] = static_cast<uint8_t>(SampleLayouts[i].*Field);
  return table;
}
constexpr std::array<uint8_t, kSampleSlots> MakeLoopTable() {
  std::array<uint8_t, kSampleSlots> table{};
  for (size_t i = 0; i < kSampleSlots; ++i) table[i] = SampleLayouts[i].looped ? platform::kVoiceLoop : 0;
  return table;
}
}  // namespace detail

inline constexpr std::array<SampleVoiceRecord, kSampleSlots> SampleVoiceRecords = detail::MakeSampleVoiceRecords();
// Voice control for a trigger: 0 plays once, 8 plays looped.
inline constexpr std::array<uint8_t, kSampleSlots> SampleLoopTable = detail::MakeLoopTable();
inline constexpr std::array<uint8_t, kSampleSlots> SampleVolumeTable = detail::Column<uint8_t, &SampleLayout::volume>();

}  // namespace ironbars::audio::player
