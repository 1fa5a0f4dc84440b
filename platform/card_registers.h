#pragma once
// The GF1 chip's ports, registers and register bits as the intro drives
// them: the card model (sound_card.h, card_voice.h) decodes them, the player
// and the synthesizer write them, and all of them name a bit from here.

#include <cstddef>
#include <cstdint>

namespace ironbars::platform {

// Port offsets from the card's base port.
namespace card_port {
inline constexpr uint16_t kMixControl = 0x000;
inline constexpr uint16_t kIrqStatus = 0x006;
inline constexpr uint16_t kTimerControl = 0x008;
inline constexpr uint16_t kTimerData = 0x009;
inline constexpr uint16_t kIrqDmaControl = 0x00B;
inline constexpr uint16_t kVoiceSelect = 0x102;
inline constexpr uint16_t kRegisterSelect = 0x103;
inline constexpr uint16_t kDataLow = 0x104;
inline constexpr uint16_t kDataHigh = 0x105;
inline constexpr uint16_t kMemoryData = 0x107;
}  // namespace card_port

// Register indices.
namespace card_reg {
inline constexpr uint8_t kVoiceControl = 0x00;
inline constexpr uint8_t kFrequency = 0x01;
inline constexpr uint8_t kLoopStartHigh = 0x02;
inline constexpr uint8_t kLoopStartLow = 0x03;
inline constexpr uint8_t kEndHigh = 0x04;
inline constexpr uint8_t kEndLow = 0x05;
inline constexpr uint8_t kRampRate = 0x06;
inline constexpr uint8_t kRampStart = 0x07;
inline constexpr uint8_t kRampEnd = 0x08;
inline constexpr uint8_t kCurrentVolume = 0x09;
inline constexpr uint8_t kPositionHigh = 0x0A;
inline constexpr uint8_t kPositionLow = 0x0B;
inline constexpr uint8_t kPan = 0x0C;
inline constexpr uint8_t kVolumeControl = 0x0D;
inline constexpr uint8_t kActiveVoices = 0x0E;
inline constexpr uint8_t kDmaControl = 0x41;
inline constexpr uint8_t kMemoryAddressLow = 0x43;
inline constexpr uint8_t kMemoryAddressHigh = 0x44;
inline constexpr uint8_t kTimerControl = 0x45;
inline constexpr uint8_t kTimer1Count = 0x46;
inline constexpr uint8_t kTimer2Count = 0x47;
inline constexpr uint8_t kSamplingControl = 0x49;
inline constexpr uint8_t kReset = 0x4C;
inline constexpr uint8_t kReadBit = 0x80;  // voice registers read at index | 80h
inline constexpr uint8_t kVoiceIrqStatus = 0x8F;
}  // namespace card_reg

// Mix control (port +000h): a set bit turns a line off, or a feature on.
inline constexpr uint8_t kMixLineInOff = 0x01;
inline constexpr uint8_t kMixLineOutOff = 0x02;
inline constexpr uint8_t kMixLatchesOn = 0x08;
inline constexpr uint8_t kMixIrqLatchSelect = 0x40;  // the next +00Bh write is the IRQ latch

// IRQ status (port +006h).
inline constexpr uint8_t kIrqStatusTimer1 = 0x04;  // timer 1 expired
inline constexpr uint8_t kIrqStatusTimer2 = 0x08;  // timer 2 expired

// Timer command: this index written to port +008h selects the command
// register, and each later write to +009h is a command.
inline constexpr uint8_t kAdlibTimerCommand = 0x04;
inline constexpr uint8_t kTimerStart1 = 0x01;
inline constexpr uint8_t kTimerStart2 = 0x02;
inline constexpr uint8_t kTimerClearFlags = 0x80;  // clears both expired bits; starts and stops nothing

// Timer control (register 45h).
inline constexpr uint8_t kTimer1IrqOn = 0x04;
inline constexpr uint8_t kTimer2IrqOn = 0x08;

// Reset (register 4Ch); 0 holds the chip in reset.
inline constexpr uint8_t kResetRun = 0x01;
inline constexpr uint8_t kResetOutput = 0x02;
inline constexpr uint8_t kResetIrq = 0x04;

// Active voices (register 0Eh): bits 7-6 set, bits 4-0 the voice count less
// one (14 to 32 voices).
constexpr uint8_t ActiveVoicesCode(size_t voices) { return static_cast<uint8_t>(0xC0u | ((voices - 1) & 0x1Fu)); }

// Voice control (register 00h).
inline constexpr uint8_t kVoiceStopped = 0x01;  // set by the voice at its end
inline constexpr uint8_t kVoiceStop = 0x02;
inline constexpr uint8_t kVoiceLoop = 0x08;

// Volume control (register 0Dh); 0 ramps upward.
inline constexpr uint8_t kRampStopped = 0x01;  // set by the ramp at its end
inline constexpr uint8_t kRampStop = 0x02;
inline constexpr uint8_t kRampDown = 0x40;

}  // namespace ironbars::platform
