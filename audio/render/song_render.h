#pragma once
// The song alone: a fresh machine with the card, the instruments synthesized
// into its memory and the player started, run on the virtual clock as fast
// as the host allows. No scenes, no display work beyond the retrace the
// machine keeps.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "audio/player/player.h"
#include "platform/sound_card.h"

namespace ironbars::audio {

// A tick of the player's timer: no tempo is ever set, so always 20 ms.
inline constexpr double kTickSeconds = 0.02;
// The player reads the first row on its sixth tick after the start.
inline constexpr double kLeadInSeconds = 6 * kTickSeconds;

// Plays `song` from its start and hands `sink` the card's output from the
// moment playback starts: exactly `frames` stereo frames at 44,100 Hz. The
// first row sounds after the player's five empty ticks (about 120 ms).
void RenderSong(player::SongView song, uint64_t frames, platform::AudioSink& sink);

// What is known of a render's length while it runs: the length itself, or
// a number of frames that it is known to reach at least.
struct FrameBound {
  uint64_t frames = 0;
  bool known = false;  // `frames` is the length
};
// Asked for the bound whenever the output is about to pass the last one
// told; `wanted` is how far it would go. It returns the length, or a bound
// of at least `wanted`, waiting until it has one of them.
using FrameBounds = std::function<FrameBound(uint64_t wanted)>;

// The same with the length told as the render goes, so that whatever finds
// it, on a machine and a thread of its own, can run meanwhile: the output
// never goes past a bound told, and stops at the length.
void RenderSong(player::SongView song, const FrameBounds& bounds, platform::AudioSink& sink);

// The program's own song.
void RenderSong(uint64_t frames, platform::AudioSink& sink);
void RenderSong(const FrameBounds& bounds, platform::AudioSink& sink);

// Where the song goes back to an earlier order position (a jump, or the
// wrap after the last position): for each of the first `count` times, the
// player ticks from its first row to the first row read after the jump.
// The first entry is the first pass; the differences are the repeats.
// Fewer entries when the song does not loop that often within `limitTicks`.
// `searched`, if given, is told after each tick until the first pass ends
// how many ticks the first pass is known to last at least.
std::vector<uint32_t> LoopTicks(player::SongView song, size_t count, uint32_t limitTicks = 200'000,
                                const std::function<void(uint32_t ticks)>& searched = {});

// The first pass alone, or nothing when the song does not loop.
std::optional<uint32_t> FirstPassTicks(player::SongView song, const std::function<void(uint32_t ticks)>& searched = {});
// The same in seconds, from the first row.
std::optional<double> FirstPassSeconds(player::SongView song);

}  // namespace ironbars::audio
