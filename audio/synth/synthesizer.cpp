#include "audio/synth/synthesizer.h"

#include <algorithm>

#include "assets/sine_table.h"
#include "platform/bits.h"
#include "platform/clock.h"
#include "platform/sound_card.h"

namespace ironbars::audio::synth {

// clang-format off
const std::array<InstrumentRecord, kInstrumentCount> InstrumentTable{{
    //  phA   phB   stepA   stepB sweepA sweepB afterA afterB limitA limitB levelA  levelB attackA decayA  peakA count
    {   40,    0,  1584,    560,    73,    16,   -92,    -8,    24,     8, 25000,   8500,  32767,  -2047, 32000, 3963},
    {    0,  112, 15408,  32736,     0,     0,     0,     0,  2304,  2560, 10000,   9000,  32767, -32767, 28000,  365},
    {    0,  368,  1328, -21555,     0,   384,     0,  -448,     0,  5888, 15000,  19500,      0,      0,     0, 8000},
    {  762,  368,  1196,  -1361,     0,     0,     0,     0,     0,     0, 32000, -32000,      0, -32767,     0,  329},
    {  762,  368, 32684,  19119,     0,     0,     0,     0,     0,     0, 12000, -32000,      0, -32767,     0, 8000},
    {  762,  368, 32684,  19119,     0,     0,    50,     3,     0,     0, 12000, -32000,  32767, -16383, 32000, 8000},
    {  762,  368,  1708,   -849,     0,     0,     0,     0,     0,     0, 12000, -32000,   8191,  -4095, 28000, 2607},
    {  762,  368,  1196,   -849,     0,     0,     0,     0,     0,     0, 12000, -32000,    255,  -4095, 28000, 6114},
    {  762,  368, 32631,   -849, 32560,     0,  -832,     0, 32767,     0, 30000, -32000,  32767,  -4095, 32000, 2100},
    {  762,  368,  1911,   -849,  1840,   -51,  -320,     0,  3072, 32767, 32000, -22000,   8191,  -4095, 22000, 2228},
    {  348,  880,   375,   -849,  1840,   -51,  -128,     0,  3072,-16384, 30000, -22000,  32767,  -4095, 32000, 2126},
    {  544,  880,  2757,  -1361,     0,   115,     0,     0,     0,-16384, 22000, -18000,   2047,   -767, 25000, 8000},
    {  800,  624,  3021,  -1873,     0,     3,     0,     3,     0,     0,   600, -28000,    510,  -1023, 12760, 8000},
    { 1638,  256,  3232,  22136,    57,    73,   -76,   -92,     8,    24, 30000,   9999,    511,  -2047, 25760, 3987},
    {  810,  570,  5513,   1330,     0,     0,     0,     0,     0,     0,  2310,   9999,   6143,  -2047, 25000, 4633},
}};
// clang-format on

namespace {

constexpr std::array<char, 4> kSpinner{'-', '\\', '|', '/'};
constexpr uint8_t kTextAttribute = 0x07;

// Adds a signed 8.8 increment to a value whose fraction lives in `fraction`:
// the increment's low byte (unsigned) goes into the fraction, its high byte
// (signed) and the carry into the value, which wraps at 16 bits.
int16_t AddFixed(int16_t value, uint8_t& fraction, int16_t increment) {
  const unsigned sum = unsigned{fraction} + LowByte(static_cast<uint16_t>(increment));
  fraction = LowByte(sum);
  const auto whole = static_cast<int16_t>(increment >> 8);  // arithmetic: the signed high byte
  return WrapAdd(WrapAdd(value, whole), static_cast<int16_t>(sum >> 8));
}

// A phase advances the same way and is kept modulo 512.
uint16_t AdvancePhase(uint16_t phase, uint8_t& fraction, int16_t step) {
  return static_cast<uint16_t>(static_cast<uint16_t>(AddFixed(static_cast<int16_t>(phase), fraction, step)) & 0x1FFu);
}

int16_t SaturatingAdd(int16_t a, int16_t b) {
  return static_cast<int16_t>(std::clamp(int32_t{a} + int32_t{b}, int32_t{INT16_MIN}, int32_t{INT16_MAX}));
}

}  // namespace

void Synthesizer::PokeCardByte(int16_t sample) {
  using namespace platform;
  const uint16_t registerSelect = static_cast<uint16_t>(cardPort_ + card_port::kRegisterSelect);
  const uint16_t dataLow = static_cast<uint16_t>(cardPort_ + card_port::kDataLow);
  const uint16_t dataHigh = static_cast<uint16_t>(cardPort_ + card_port::kDataHigh);
  pc_.Out8(registerSelect, card_reg::kMemoryAddressLow);
  pc_.Out16(dataLow, LowWord(cardWriteAddress_));
  pc_.Out8(registerSelect, card_reg::kMemoryAddressHigh);
  pc_.Out8(dataHigh, LowByte(cardWriteAddress_ >> 16));
  pc_.Out8(static_cast<uint16_t>(cardPort_ + card_port::kMemoryData), HighByte(static_cast<uint16_t>(sample)));
  cardWriteAddress_ = WrapAdd<uint32_t>(cardWriteAddress_, 1);
}

void Synthesizer::ShowProgressSpinner() {
  state.spinnerCounter = WrapAdd<uint8_t>(state.spinnerCounter, 1);
  pc_.BiosWriteCharAtCursor(kSpinner[state.spinnerCounter % 4u], kTextAttribute, 0, 1);
}

namespace {

// One instrument's samples, each handed to `emit` in order; the fraction
// accumulators in `state` carry on from the instrument before.
template <typename Emit>
void SynthesizeInstrument(const InstrumentRecord& record, SynthState& state, Emit&& emit) {
  // The working copy; the table itself is never changed.
  InstrumentRecord w = record;
  w.phaseA &= 0x1FFu;
  w.phaseB &= 0x1FFu;
  for (uint16_t n = 0; n < record.sampleCount; ++n) {
    const int32_t b = int32_t{w.levelB} * assets::SineTable[w.phaseB];
    const int32_t a = int32_t{w.levelA} * assets::SineTable[w.phaseA];
    const auto bTerm = static_cast<int16_t>(LowWord(static_cast<uint32_t>(b >> 10)));
    const auto aTerm = static_cast<int16_t>(LowWord(static_cast<uint32_t>(a >> 9)));
    emit(SaturatingAdd(aTerm, bTerm));

    w.phaseA = AdvancePhase(w.phaseA, state.fracPhaseA, w.stepA);
    w.stepA = AddFixed(w.stepA, state.fracStepA, w.sweepA);
    if (w.stepA > w.sweepLimitA) w.sweepA = w.sweepAfterA;
    w.levelA = AddFixed(w.levelA, state.fracLevelA, w.attackA);
    if (w.levelA < 0) w.levelA = 0;
    if (static_cast<uint16_t>(w.levelA) >= w.peakA) w.attackA = w.decayA;
    w.phaseB = AdvancePhase(w.phaseB, state.fracPhaseB, w.stepB);
    w.stepB = AddFixed(w.stepB, state.fracStepB, w.sweepB);
    if (w.stepB > w.sweepLimitB) w.sweepB = w.sweepAfterB;
  }
}

}  // namespace

void Synthesizer::SynthesizeInstruments() {
  cardWriteAddress_ = 0;
  for (const InstrumentRecord& record : InstrumentTable) {
    SynthesizeInstrument(record, state, [this](int16_t sample) { PokeCardByte(sample); });
    ShowProgressSpinner();
  }
}

void Synthesizer::SynthesizeInstruments(platform::SoundCard& card) {
  cardWriteAddress_ = 0;
  std::vector<uint8_t> bytes;
  bytes.reserve(kSynthesizedBytes);
  int16_t last = 0;
  for (size_t i = 0; i < InstrumentTable.size(); ++i) {
    SynthesizeInstrument(InstrumentTable[i], state, [&](int16_t sample) {
      bytes.push_back(HighByte(static_cast<uint16_t>(sample)));
      last = sample;
    });
    if (i + 1 == InstrumentTable.size() && !bytes.empty()) {
      // Every byte but the last straight into memory; the last through the
      // ports, which leaves the card's address and register select as the
      // byte-by-byte pokes leave them.
      card.StoreMemory(0, std::span(bytes).first(bytes.size() - 1));
      cardWriteAddress_ = static_cast<uint32_t>(bytes.size() - 1);
      PokeCardByte(last);
    }
    ShowProgressSpinner();
  }
}

std::vector<uint8_t> SynthesizedCardMemory() {
  platform::VirtualClock clock;
  platform::Pc pc(clock);
  platform::SoundCard card;
  pc.AttachSoundCard(card, 0x220);
  uint16_t port = 0x220;
  uint32_t written = 0;
  Synthesizer synthesizer(pc, port, written);
  pc.Run([&] { synthesizer.SynthesizeInstruments(); });
  return {card.Memory().begin(), card.Memory().end()};
}

}  // namespace ironbars::audio::synth
