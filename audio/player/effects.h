#pragma once
// The effect commands, by the number a cell's effect nibble holds, named as
// four-channel trackers name them; and the extended commands of effect E, by
// the parameter's high nibble. Those this player leaves alone are named too,
// so that every number reads as what a module means by it.

#include <cstdint>

namespace ironbars::audio::player {

enum class Effect : uint8_t {
  kArpeggio = 0x0,
  kPortamentoUp = 0x1,
  kPortamentoDown = 0x2,
  kTonePortamento = 0x3,
  kVibrato = 0x4,
  kTonePortamentoVolumeSlide = 0x5,
  kVibratoVolumeSlide = 0x6,
  kTremolo = 0x7,  // not played
  kUnused8 = 0x8,  // no command in four-channel modules
  kSampleOffset = 0x9,
  kVolumeSlide = 0xA,
  kPositionJump = 0xB,
  kSetVolume = 0xC,
  kPatternBreak = 0xD,
  kExtended = 0xE,
  kSetSpeed = 0xF,  // below 48 the speed, from 48 the tempo
};

enum class ExtendedEffect : uint8_t {
  kSetFilter = 0x0,  // not played
  kFinePortamentoUp = 0x1,
  kFinePortamentoDown = 0x2,
  kGlissandoControl = 0x3,  // not played
  kVibratoWaveform = 0x4,   // not played
  kSetFinetune = 0x5,       // not played
  kPatternLoop = 0x6,
  kTremoloWaveform = 0x7,  // not played
  kKarplusStrong = 0x8,    // not played
  kRetrigger = 0x9,
  kFineVolumeUp = 0xA,
  kFineVolumeDown = 0xB,
  kNoteCut = 0xC,
  kNoteDelay = 0xD,
  kPatternDelay = 0xE,
  kInvertLoop = 0xF,  // not played
};

}  // namespace ironbars::audio::player
