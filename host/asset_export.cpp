#include "host/asset_export.h"

#include "assets/lettering_texture.h"
#include "assets/logo_picture.h"
#include "host/output_file.h"
#include "host/png.h"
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
  scenes::model::BuildModelTexture(assets::LetteringTexture,
                                   std::span<uint8_t, scenes::model::kTextureBytes>(model.pixels));
  pictures.push_back(std::move(model));

  BuiltInPicture logo{"logo.png", 320, 38, {}, ClosingGreysDac()};
  logo.pixels.assign(assets::LogoPicture.begin(), assets::LogoPicture.end());
  pictures.push_back(std::move(logo));
  return pictures;
}

std::array<uint8_t, 768> ClosingGreysDac() {
  std::array<uint8_t, 768> dac{};
  for (size_t k = 0; k < 12; ++k) {
    for (size_t c = 0; c < 3; ++c) dac[3 * k + c] = static_cast<uint8_t>(63 - 4 * k);
  }
  return dac;
}

std::string ExportAssets(const std::filesystem::path& dir, std::vector<std::filesystem::path>& written) {
  if (std::string error = CreateOutputDirectory(dir, "directory"); !error.empty()) return error;
  for (const BuiltInPicture& picture : BuiltInPictures()) {
    const std::filesystem::path path = dir / picture.fileName;
    if (std::string error = WriteIndexedPng(path, picture.width, picture.height, picture.pixels, picture.dac);
        !error.empty()) {
      return error;
    }
    written.push_back(path);
  }
  return "";
}

}  // namespace ironbars::host
