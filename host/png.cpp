/*
 * Encodes and decodes palette pictures with libpng's simplified API. WriteIndexedPng encodes in
 * memory first and passes the bytes to WriteWholeFile only if that worked, so a failed encoding
 * touches no file. ReadIndexedPng goes the other way and accepts only files that carry a palette.
 */
#include "host/png.h"

#include <png.h>

#include <cstring>

#include "host/output_file.h"

namespace ironbars::host {

bool EncodeIndexedPng(uint32_t width, uint32_t height, std::span<const uint8_t> pixels,
                      std::span<const uint8_t, 768> dac, std::vector<uint8_t>& out, std::string& error) {
  // The encoder gets a bare pointer and cannot check its length, so a short span would be read
  // past its end. The cast makes the product size_t, not 32-bit.
  if (pixels.size() != static_cast<size_t>(width) * height) {
    error = "picture size does not match its pixels";
    return false;
  }
  std::array<uint8_t, 768> colormap{};
  // Fills the 8-bit range: 63 becomes 252 | 3 = 255, and 32 becomes 128 | 2 = 130.
  for (size_t i = 0; i < colormap.size(); ++i) colormap[i] = ExpandDacComponent(dac[i]);

  png_image image;
  // libpng needs the structure zeroed, its opaque pointer above all, before the version is set.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  // The full 256, used or not, so that any index byte has a colour.
  image.colormap_entries = 256;
  // Encoded once, into a buffer of the largest size such a picture takes.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  out.resize(size);
  if (png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), static_cast<png_int_32>(width),
                                colormap.data()) != 0) {
    // size went in as the buffer's capacity and came back as the bytes written.
    out.resize(size);
    return true;
  }
  error = std::string("cannot encode the picture: ") + image.message;
  png_image_free(&image);
  return false;
}

std::string WriteIndexedPng(const std::filesystem::path& path, uint32_t width, uint32_t height,
                            std::span<const uint8_t> pixels, std::span<const uint8_t, 768> dac, bool newName) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!EncodeIndexedPng(width, height, pixels, dac, bytes, error)) return error;
  return WriteWholeFile(path, bytes,
                        newName ? OutputSink::Completion::kNewName : OutputSink::Completion::kReplaceDurably);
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
  // Without this check libpng would convert a true-colour file to a palette of its own making, and
  // the indices would mean nothing.
  if ((image.format & PNG_FORMAT_FLAG_COLORMAP) == 0) {
    png_image_free(&image);
    error = name + " is not an indexed picture";
    return std::nullopt;
  }
  // Set before the sizes are taken: PNG_IMAGE_SIZE follows the format, here one byte a pixel, and
  // palette entries become three bytes, which fit the 768.
  image.format = PNG_FORMAT_RGB_COLORMAP;
  IndexedImage result;
  result.width = image.width;
  result.height = image.height;
  result.pixels.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows packed without padding.
  if (png_image_finish_read(&image, nullptr, result.pixels.data(), 0, result.palette.data()) == 0) {
    error = image.message;
    png_image_free(&image);
    return std::nullopt;
  }
  return result;
}

}  // namespace ironbars::host
