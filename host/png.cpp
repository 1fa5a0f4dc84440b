#include "host/png.h"

#include <png.h>

#include <cstring>

#include "host/output_file.h"

namespace ironbars::host {

std::string WriteIndexedPng(const std::filesystem::path& path, uint32_t width, uint32_t height,
                            std::span<const uint8_t> pixels, std::span<const uint8_t, 768> dac) {
  if (pixels.size() != static_cast<size_t>(width) * height) return "picture size does not match its pixels";
  std::array<uint8_t, 768> colormap{};
  for (size_t i = 0; i < colormap.size(); ++i) colormap[i] = ExpandDacComponent(dac[i]);

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 256;

  const std::string name = PartialPath(path).string();
  if (png_image_write_to_file(&image, name.c_str(), 0, pixels.data(), static_cast<png_int_32>(width),
                              colormap.data()) == 0) {
    std::string message = image.message;
    png_image_free(&image);
    DiscardPartial(path);
    return "cannot write " + path.string() + ": " + message;
  }
  return RenameIntoPlace(path);
}

std::optional<IndexedImage> ReadIndexedPng(const std::filesystem::path& path, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  const std::string name = path.string();
  if (png_image_begin_read_from_file(&image, name.c_str()) == 0) {
    error = image.message;
    return std::nullopt;
  }
  if ((image.format & PNG_FORMAT_FLAG_COLORMAP) == 0) {
    png_image_free(&image);
    error = name + " is not an indexed picture";
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGB_COLORMAP;
  IndexedImage result;
  result.width = image.width;
  result.height = image.height;
  result.pixels.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, result.pixels.data(), 0, result.palette.data()) == 0) {
    error = image.message;
    png_image_free(&image);
    return std::nullopt;
  }
  return result;
}

}  // namespace ironbars::host
