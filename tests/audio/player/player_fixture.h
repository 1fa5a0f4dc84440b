#pragma once
// A machine with the card and the player on it, playing small test patterns.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "assets/module_layout.h"
#include "assets/song.h"
#include "audio/player/player.h"
#include "platform/clock.h"
#include "platform/ports.h"

namespace ironbars::audio::player::testing {

namespace layout = assets::module_layout;

struct PlayerMachine {
  explicit PlayerMachine(platform::PcConfig config = {})
      : pc(clock, std::move(config)),
        header(assets::SongHeader.begin(), assets::SongHeader.end()),
        patterns(layout::kPatternTableBytes, 0),
        player(pc, cardPort,
               {std::span<const uint8_t, layout::kHeaderBytes>(header.data(), layout::kHeaderBytes), patterns}) {
    pc.AttachSoundCard(card, 0x220);
    player.SetWriteObserver([this](const CardWrite& w) { writes.push_back(w); });
  }

  // One cell of a test pattern.
  void Cell(size_t pattern, size_t row, size_t channel, uint8_t sample, uint16_t period, uint8_t effect = 0,
            uint8_t parameter = 0) {
    layout::WriteCell(patterns, pattern, row, channel, {sample, period, effect, parameter});
  }
  void Orders(std::initializer_list<uint8_t> orders) {
    size_t i = layout::kOrderList;
    for (uint8_t o : orders) header[i++] = o;
  }

  // Prepares the card, starts the song and lets machine time run until the
  // tick handler has run `ticks` times; `during` runs first on the machine.
  void Play(uint32_t ticks, const std::function<void()>& during = {}) {
    pc.Run([&] {
      player.InitPlayer();
      if (during) during();
      player.StartPlayback();
      while (player.interruptCalls < ticks) pc.In8(platform::port::kInputStatus1);
    });
  }

  // The handler's writes of one register on one voice, in order.
  std::vector<CardWrite> Writes(uint8_t reg, int16_t voice = 0) const {
    std::vector<CardWrite> out;
    std::copy_if(writes.begin(), writes.end(), std::back_inserter(out),
                 [&](const CardWrite& w) { return w.inInterrupt && w.reg == reg && w.voice == voice; });
    return out;
  }
  std::vector<uint16_t> ValuesOnTick(uint8_t reg, uint32_t tick, int16_t voice = 0) const {
    std::vector<uint16_t> out;
    for (const CardWrite& w : Writes(reg, voice))
      if (w.tick == tick) out.push_back(w.value);
    return out;
  }
  // Ticks on which the voice was (re)started.
  std::vector<uint32_t> TriggerTicks(int16_t voice = 0) const {
    std::vector<uint32_t> out;
    for (const CardWrite& w : Writes(0x00, voice))
      if (w.value == 0 || w.value == 8) out.push_back(w.tick);
    return out;
  }

  platform::VirtualClock clock;
  platform::Pc pc;
  platform::SoundCard card;
  uint16_t cardPort = 0x220;
  std::vector<uint8_t> header;
  std::vector<uint8_t> patterns;
  Player player;
  std::vector<CardWrite> writes;
};

}  // namespace ironbars::audio::player::testing
