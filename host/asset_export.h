#pragma once
// `--export-assets DIR`: the program's built-in pictures as indexed PNG
// files, each through the palette it is shown with, for people who want to
// look at them or reuse them.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/output_file.h"

namespace ironbars::host {

struct BuiltInPicture {
  std::string fileName;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;     // palette indices, row-major
  std::array<uint8_t, 768> dac{};  // 6-bit R, G, B per entry
};

// lettering.png (the lettering texture through the start-up palette),
// model-texture.png (the model texture through the model palette) and
// logo.png (the closing logo through the closing greys).
std::vector<BuiltInPicture> BuiltInPictures();

// The closing greys the logo (and the program's icon) are shown in: entry k
// is 63 - 4k for k up to 11, entry 0 white.
std::array<uint8_t, 768> ClosingGreysDac();

// Creates DIR if needed and writes every picture, each file whole or not at
// all, each through a temporary of `ours` renamed into place once all are
// written; an earlier regular file at a picture's name is replaced, and
// anything else there (a link, a FIFO, a directory) refuses the export
// before DIR is made or anything written. Returns an error message, or ""
// with the written paths in `written`.
[[nodiscard]] std::string ExportAssets(const std::filesystem::path& dir, TemporaryFiles& ours,
                                       std::vector<std::filesystem::path>& written);

// --export-assets DIR: the exit status, the files named on stderr.
[[nodiscard]] int RunExportAssets(const Options& options);

}  // namespace ironbars::host
