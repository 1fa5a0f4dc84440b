/*
 * Turns the program's built-in pictures into indexed PNG files in a directory the user names.
 * BuiltInPictures pairs each picture's palette indices with a 6-bit DAC, and ExportAssets encodes
 * them in that order. All the files are written to temporaries first and committed in a second
 * pass, so an encoding or write failure comes before any file is renamed into place.
 * RunExportAssets wraps this with the command-line check, the signal handling and the exit status.
 */
#include "host/asset_export.h"

#include <algorithm>
#include <iostream>
#include <memory>

#include "assets/lettering_texture.h"
#include "assets/logo_picture.h"
#include "host/output_set.h"
#include "host/png.h"
#include "host/session.h"
#include "host/shown_text.h"
#include "host/signals.h"
#include "runtime/palette.h"
#include "scenes/model/model_setup.h"

namespace ironbars::host {

std::vector<BuiltInPicture> BuiltInPictures() {
  std::vector<BuiltInPicture> pictures;

  BuiltInPicture lettering{"lettering.png", 256, 256, {}, {}};
  lettering.pixels.assign(assets::LetteringTexture.begin(), assets::LetteringTexture.end());
  runtime::PaletteToolkit startupToolkit;  // the running colour as loaded
  runtime::BuildStartupPalette(startupToolkit, lettering.dac);
  pictures.push_back(std::move(lettering));

  BuiltInPicture model{"model-texture.png", 256, 256, std::vector<uint8_t>(scenes::model::kTextureBytes), {}};
  runtime::PaletteToolkit modelToolkit;
  scenes::model::BuildModelPalette(modelToolkit, model.dac);
  // The fixed-extent span requires exactly kTextureBytes elements, which is why this vector gets
  // its full size at construction instead of being filled by assign as the other two are.
  scenes::model::BuildModelTexture(assets::LetteringTexture,
                                   std::span<uint8_t, scenes::model::kTextureBytes>(model.pixels));
  pictures.push_back(std::move(model));

  BuiltInPicture logo{"logo.png", 320, 38, {}, ClosingGreysDac()};
  logo.pixels.assign(assets::LogoPicture.begin(), assets::LogoPicture.end());
  pictures.push_back(std::move(logo));
  return pictures;
}

// Entry 0 is 63 and entry 11 is 63 - 44 = 19 in all three components; entries 12 to 255 stay zero,
// which is black.
std::array<uint8_t, 768> ClosingGreysDac() {
  std::array<uint8_t, 768> dac{};
  for (size_t k = 0; k < 12; ++k) {
    for (size_t c = 0; c < 3; ++c) dac[3 * k + c] = static_cast<uint8_t>(63 - 4 * k);
  }
  return dac;
}

std::string ExportAssets(const std::filesystem::path& dir, TemporaryFiles& ours,
                         std::vector<std::filesystem::path>& written) {
  const std::vector<BuiltInPicture> pictures = BuiltInPictures();
  // The names it writes in DIR: what stands at one and is no regular file
  // (a link, a FIFO, a directory) is not ours to replace, and is refused as
  // --frames refuses it, before anything is made or written.
  const auto owns = [&pictures](const std::string& name) {
    return std::any_of(pictures.begin(), pictures.end(),
                       [&name](const BuiltInPicture& picture) { return picture.fileName == name; });
  };
  // The owns callback refers to pictures, which is declared first and so outlives outputs.
  OutputSet outputs(ours);
  const size_t index = outputs.Add({.option = "--export-assets",
                                    .name = dir.string(),
                                    .shape = OutputShape::kDirectory,
                                    .what = "directory",
                                    .owns = owns});
  if (const OutputRefusal refusal = outputs.Check()) return refusal.message;
  if (const OutputRefusal refusal = outputs.Open()) return refusal.message;
  const OutputDirectory& out = outputs.directory(index);
  std::vector<std::unique_ptr<OutputSink>> files;
  const auto write = [&]() -> std::string {
    std::vector<std::filesystem::path> paths;
    std::vector<uint8_t> bytes;
    std::string error;
    for (const BuiltInPicture& picture : pictures) {
      if (!EncodeIndexedPng(picture.width, picture.height, picture.pixels, picture.dac, bytes, error)) return error;
      files.push_back(out.OpenFile(picture.fileName, ours, OutputSink::Completion::kReplaceDurably, error));
      if (!files.back()) return error;
      // After a failed Write, Commit is called for its error message, not to finish the file.
      if (!files.back()->Write(bytes)) return files.back()->Commit();
      paths.push_back(dir / picture.fileName);
    }
    // files and paths run in step. If the second Commit fails, written has gained just the first
    // path and the third file is not committed.
    for (size_t i = 0; i < files.size(); ++i) {
      if (error = files[i]->Commit(); !error.empty()) return error;
      written.push_back(paths[i]);
    }
    return "";
  };
  const std::string error = write();
  if (!error.empty()) {
    files.clear();  // the temporaries go first, then a directory made for them
    outputs.GiveUp();
  }
  return error;
}

// Needs options.exportAssetsDir to be set, since it is dereferenced at once.
int RunExportAssets(const Options& options) {
  if (*options.exportAssetsDir == "-") {
    std::cerr << "ironbars: --export-assets needs a directory, not standard output\n";
    return kExitUsage;
  }
  // Declared before signals, which is constructed from it, so that it is destroyed after signals.
  TemporaryFiles ours;
  ShutdownSignals signals(ours);
  std::vector<std::filesystem::path> written;
  if (const std::string error = ExportAssets(*options.exportAssetsDir, ours, written); !error.empty()) {
    return OutputFailed(error);
  }
  if (!options.quiet) {
    for (const auto& path : written) std::cerr << "ironbars: wrote " << Shown(path.string(), kShownNameChars) << "\n";
  }
  return 0;
}

}  // namespace ironbars::host
