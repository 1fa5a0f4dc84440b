#pragma once
// How the host writes its files: whole or not at all. Each is written under
// its own name with ".part" added and renamed into place once complete, so
// nothing half written ever stands under the real name; a file that fails on
// the way is removed.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ironbars::host {

// The name a file is written under until it is complete: PATH.part.
std::filesystem::path PartialPath(const std::filesystem::path& path);

// Renames the complete PartialPath(path) into place. On failure removes it
// and returns "cannot write PATH: why"; "" on success.
[[nodiscard]] std::string RenameIntoPlace(const std::filesystem::path& path);

// Removes whatever was written of PartialPath(path).
void DiscardPartial(const std::filesystem::path& path);

// Writes `bytes` to `path` through its partial name; an error message or "".
[[nodiscard]] std::string WriteFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// Creates `dir` and its parents as needed. Returns "cannot create the WHAT
// DIR: why" (WHAT such as "frame directory"), or "".
[[nodiscard]] std::string CreateOutputDirectory(const std::filesystem::path& dir, std::string_view what);

}  // namespace ironbars::host
