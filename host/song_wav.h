#pragma once
// --song-wav FILE [--seconds N]: the song alone, rendered on a machine of its
// own (card and player, no scenes) as fast as the host allows.

#include <optional>

#include "host/options.h"

namespace ironbars::host {

// The default length: the song's first row (after the player's empty start)
// through its first pass, up to where it loops.
double SongFirstPassSeconds();

// Writes the WAV whole or not at all (a file), or as a stream; the exit
// status. Ctrl+C, SIGTERM and SIGHUP leave no file.
[[nodiscard]] int RunSongWav(const Options& options);

}  // namespace ironbars::host
