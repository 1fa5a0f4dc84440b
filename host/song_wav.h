#pragma once
// --song-wav FILE [--seconds N]: the song alone, rendered on a machine of its
// own (card and player, no scenes) as fast as the host allows.

#include <filesystem>
#include <optional>
#include <string>

namespace ironbars::host {

// The default length: the song's first row (after the player's empty start)
// through its first pass, up to where it loops.
double SongFirstPassSeconds();

// Writes the WAV whole or not at all; returns an error message, or "".
[[nodiscard]] std::string WriteSongWav(const std::filesystem::path& path, std::optional<double> seconds);

}  // namespace ironbars::host
