// Plays arbitrary pattern bytes, order lists, song lengths, finetunes and
// effect parameters through the tick engine and the card's registers and
// timers for a thousand ticks (20 s of song: a few patterns at the usual
// speed, and the input can make the order list start anywhere). Any read
// outside a table or the card's memory, any undefined arithmetic, is a
// finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "assets/module_layout.h"
#include "assets/song.h"
#include "audio/player/player.h"
#include "platform/clock.h"
#include "platform/ports.h"

namespace {

using namespace ironbars;

constexpr uint32_t kTicks = 1000;

// A display of one picture a second: the main line's wait for the retrace
// then lets a second of ticks go by at a time, where the real 70 Hz display
// would stop it three times a tick for nothing the player does.
platform::PcConfig SlowDisplay() {
  platform::PcConfig config;
  config.display = {.dotClockHz = 1000, .dotsPerFrame = 1000, .retraceDots = 1};
  return config;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> header(assets::SongHeader.begin(), assets::SongHeader.end());
  std::vector<uint8_t> patterns(assets::PatternTable.begin(), assets::PatternTable.end());
  // The song itself, changed by the input: each four bytes give a place in
  // the header or the patterns (17 bits, wrapped to their size) and the byte
  // to put there. Any order list, song length, finetune, cell or effect
  // parameter can come out of it.
  const size_t places = header.size() + patterns.size();
  for (size_t at = 0; at + 4 <= size; at += 4) {
    const size_t place = (size_t{data[at]} | size_t{data[at + 1]} << 8 | size_t{data[at + 2] & 1u} << 16) % places;
    const uint8_t value = data[at + 3];
    if (place < header.size()) {
      header[place] = value;
    } else {
      patterns[place - header.size()] = value;
    }
  }

  platform::VirtualClock clock;
  platform::Pc pc(clock, SlowDisplay());
  platform::SoundCard card;
  pc.AttachSoundCard(card, 0x220);
  card.SetMixing(false);  // the voice engine has its own target
  uint16_t port = 0x220;
  audio::player::Player player(
      pc, port,
      {std::span<const uint8_t, assets::module_layout::kHeaderBytes>(header.data(), header.size()), patterns});
  pc.Run([&] {
    player.InitPlayer();
    player.StartPlayback();
    while (player.interruptCalls < kTicks) pc.In8(platform::port::kInputStatus1);
    player.StopPlayback();
  });
  return 0;
}
