#pragma once
// --export-mod FILE: the song as a standard four-channel "M.K." module that
// trackers and module players load, with the synthesized instruments as its
// samples: exactly the bytes the player plays from the card's memory.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/module_build.h"
#include "host/options.h"

namespace ironbars::host {

// Synthesizes the instruments into a card model and lays out the module.
std::vector<uint8_t> BuildModule();

// Writes the module whole or not at all; returns an error message, or "".
[[nodiscard]] std::string ExportModule(const std::filesystem::path& path);

// --export-mod FILE: the module as a file, whole or not at all, or as a
// stream; the exit status. Ctrl+C, SIGTERM and SIGHUP leave no file.
[[nodiscard]] int RunExportModule(const Options& options);

}  // namespace ironbars::host
