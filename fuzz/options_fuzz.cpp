// The command line as anyone could type it, and what the machine makes of
// it: the whole parser, then a machine built from the options it accepts,
// with the DOS command tail in its program prefix and the environment's
// ULTRASND setting read and the card probed as the player does. The input
// is words separated by NUL bytes; the words before an empty word (two NULs
// in a row) are environment entries ("ULTRASND=240,1,1,11,5"), the rest the
// arguments. A parser that throws or gives a refusal of no line or of more
// than one, a machine that refuses what the parser accepted, a prefix that
// does not hold the tail, any undefined arithmetic: each is a finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/song.h"
#include "audio/player/player.h"
#include "host/options.h"
#include "platform/clock.h"
#include "platform/pc.h"

namespace {

using namespace ironbars;

[[noreturn]] void Finding(const char* what) {
  std::fprintf(stderr, "options_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back() += static_cast<char>(data[i]);
    }
  }
  std::vector<std::string> environment;
  if (const auto blank = std::find(words.begin(), words.end(), std::string()); blank != words.end()) {
    environment.assign(words.begin(), blank);
    words.erase(words.begin(), blank + 1);
  }

  const host::ParseResult parsed = host::ParseCommandLine(words);
  if (!parsed.options) {
    if (parsed.error.empty() || parsed.error.find('\n') != std::string::npos) Finding("a refusal that is not one line");
    return 0;
  }
  const host::Options& options = *parsed.options;
  const std::string tail = options.CommandTail();

  platform::PcConfig config;
  config.freeMemoryBytes = options.freeMemoryBytes;
  config.commandTail = tail;
  config.environment = environment;
  platform::VirtualClock clock;
  try {
    platform::Pc pc(clock, config);
    const std::span<uint8_t> prefix = pc.Memory(platform::Pc::kProgramSegment, 256);
    const auto sameByte = [](char c, uint8_t b) { return static_cast<uint8_t>(c) == b; };
    if (prefix[0x80] != tail.size() || !std::equal(tail.begin(), tail.end(), prefix.begin() + 0x81, sameByte) ||
        prefix[0x81 + tail.size()] != '\r') {
      Finding("the program prefix does not hold the command tail");
    }
    platform::SoundCard card;
    if (!options.noCard) pc.AttachSoundCard(card, options.cardPort);
    uint16_t port = 0x220;
    audio::player::Player player(pc, port, {assets::SongHeader, assets::PatternTable});
    uint16_t found = 0;
    pc.Run([&] {
      // Whether ULTRASND was found shows in the settings checked below.
      static_cast<void>(
          player.ReadCardSettings(pc.Memory(platform::Pc::kEnvironmentSegment, platform::Pc::kEnvironmentCapacity)));
      found = player.ProbeCardPort();
    });
    if (player.settings.CardSettingsText.size() != 20 || player.settings.CardIrq > 15) {
      Finding("card settings out of their range");
    }
    const bool reachable =
        !options.noCard && std::find(audio::player::PortCandidates.begin(), audio::player::PortCandidates.end(),
                                     options.cardPort) != audio::player::PortCandidates.end();
    if ((found == 0) != reachable || (reachable && port != options.cardPort)) Finding("the card was found wrongly");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "options_fuzz: %s\n", e.what());
    Finding("the machine refused what the parser accepted");
  }
  return 0;
}
