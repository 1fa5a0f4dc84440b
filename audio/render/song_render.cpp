#include "audio/render/song_render.h"

#include <algorithm>

#include "assets/song.h"
#include "audio/synth/synthesizer.h"
#include "platform/bits.h"
#include "platform/clock.h"
#include "platform/pc.h"
#include "platform/ports.h"

namespace ironbars::audio {

namespace {

constexpr uint16_t kCardPort = 0x220;

// Passes on the frames up to the length, asking for the bound as the
// output comes to it, and drops the rest.
class CappedSink final : public platform::AudioSink {
 public:
  CappedSink(platform::AudioSink& out, const FrameBounds& bounds) : out_(out), bounds_(bounds) {}
  void WriteFrames(std::span<const int16_t> interleaved) override {
    const uint64_t wanted = passed_ + interleaved.size() / 2;
    if (!bound_.known && bound_.frames < wanted) bound_ = bounds_(wanted);
    const uint64_t frames = std::min(wanted, bound_.frames) - std::min(passed_, bound_.frames);
    if (frames == 0) return;
    out_.WriteFrames(interleaved.first(static_cast<size_t>(frames * 2)));
    passed_ += frames;
  }
  bool Full() const { return bound_.known && passed_ >= bound_.frames; }

 private:
  platform::AudioSink& out_;
  const FrameBounds& bounds_;
  FrameBound bound_;
  uint64_t passed_ = 0;
};

// A display of ten pictures a second. Nothing of the song's watches the
// display, but the loops that let the machine's time run wait for its
// retrace: at 70 Hz they would stop the machine three times a tick, and the
// card's mix with it, each stop a short chunk to mix and hand on. At 10 Hz
// the chunks run from tick to tick, and a render overshoots its end by at
// most 0.1 s.
platform::PcConfig SongPcConfig() {
  platform::PcConfig config;
  config.display = {.dotClockHz = 1000, .dotsPerFrame = 100, .retraceDots = 1};
  return config;
}

// A machine of the song's own: the card at its usual port and the player.
struct SongMachine {
  explicit SongMachine(player::SongView song) : pc(clock, SongPcConfig()), player(pc, port, song) {
    pc.AttachSoundCard(card, kCardPort);
  }
  platform::VirtualClock clock;
  platform::Pc pc;
  platform::SoundCard card;
  uint16_t port = kCardPort;
  player::Player player;
};

}  // namespace

void RenderSong(player::SongView song, const FrameBounds& bounds, platform::AudioSink& sink) {
  SongMachine machine(song);
  platform::Pc& pc = machine.pc;
  platform::SoundCard& card = machine.card;
  player::Player& player = machine.player;
  uint32_t written = 0;
  synth::Synthesizer synthesizer(pc, machine.port, written);
  std::optional<CappedSink> capped;
  pc.Run([&] {
    synthesizer.SynthesizeInstruments(card);
    player.InitPlayer();
    // Whatever the card mixed while it was being prepared is not the song.
    card.RunUntil(pc.Now());
    capped.emplace(sink, bounds);
    card.SetAudioSink(&*capped);
    player.StartPlayback();
    while (!capped->Full()) pc.In8(platform::port::kInputStatus1);
    player.StopPlayback();
  });
  card.SetAudioSink(nullptr);
}

void RenderSong(player::SongView song, uint64_t frames, platform::AudioSink& sink) {
  RenderSong(
      song,
      [frames](uint64_t) {
        return FrameBound{frames, true};
      },
      sink);
}

std::vector<uint32_t> LoopTicks(player::SongView song, size_t count, uint32_t limitTicks,
                                const std::function<void(uint32_t ticks)>& searched) {
  SongMachine machine(song);
  platform::Pc& pc = machine.pc;
  player::Player& player = machine.player;
  machine.card.SetMixing(false);  // only the player's position matters here
  std::vector<uint32_t> loops;
  std::optional<uint32_t> firstRow;
  bool jumped = false;
  uint16_t lastPosition = 0;
  uint32_t seen = 0;
  // The engine as each tick left it: a tick that read a row leaves its
  // counter at 0, and a jump leaves the order position lower than it was. A
  // pass ends on the first row read after that.
  const auto onTick = [&] {
    if (player.interruptCalls == seen || player.interruptCalls > limitTicks || loops.size() >= count) return;
    seen = player.interruptCalls;
    const player::PlayerState& s = player.state;
    if (s.tick == 0) {
      if (!firstRow) {
        firstRow = seen;
      } else if (jumped) {
        loops.push_back(seen - *firstRow);
        jumped = false;
      }
    }
    if (s.orderPosition < lastPosition) jumped = true;
    lastPosition = s.orderPosition;
    if (searched && firstRow && loops.empty()) searched(seen - *firstRow);
  };
  pc.Run([&] {
    player.InitPlayer();
    player.StartPlayback();
    // Ours in front of the player's tick handler, so that every call is
    // seen however many of them one wait lets through.
    const uint8_t vector = LowByte(player.settings.CardVector);
    const platform::FarPointer handler = pc.ReadVector(vector);
    pc.WriteVector(vector, pc.RegisterHandler([&pc, &onTick, vector, handler] {
      pc.CallHandler(handler, vector);
      onTick();
    }));
    while (loops.size() < count && player.interruptCalls < limitTicks) pc.In8(platform::port::kInputStatus1);
    player.StopPlayback();
  });
  return loops;
}

std::optional<uint32_t> FirstPassTicks(player::SongView song, const std::function<void(uint32_t ticks)>& searched) {
  const std::vector<uint32_t> loops = LoopTicks(song, 1, 200'000, searched);
  if (loops.empty()) return std::nullopt;
  return loops.front();
}

std::optional<double> FirstPassSeconds(player::SongView song) {
  const auto ticks = FirstPassTicks(song);
  if (!ticks) return std::nullopt;
  return *ticks * kTickSeconds;
}

void RenderSong(uint64_t frames, platform::AudioSink& sink) {
  RenderSong({assets::SongHeader, assets::PatternTable}, frames, sink);
}

void RenderSong(const FrameBounds& bounds, platform::AudioSink& sink) {
  RenderSong({assets::SongHeader, assets::PatternTable}, bounds, sink);
}

}  // namespace ironbars::audio
