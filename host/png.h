#pragma once
// Indexed PNG files of the machine's pictures: 8-bit palette indices as the
// screen holds them, and a PLTE chunk made from the 6-bit DAC with the
// standard expansion v << 2 | v >> 4, so both read back exactly.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ironbars::host {

constexpr uint8_t ExpandDacComponent(uint8_t v) { return static_cast<uint8_t>((v & 0x3F) << 2 | (v & 0x3F) >> 4); }

struct IndexedImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;         // width * height indices
  std::array<uint8_t, 768> palette{};  // 8-bit R, G, B per entry
};

// The PNG file of a picture, in memory; false when the sizes do not match
// its pixels or the encoder fails (`error` says why).
[[nodiscard]] bool EncodeIndexedPng(uint32_t width, uint32_t height, std::span<const uint8_t> pixels,
                                    std::span<const uint8_t, 768> dac, std::vector<uint8_t>& out, std::string& error);

// Writes the whole file or nothing, through the output layer. Returns an
// error message, or "" on success.
// With `newName`, a file that stands at `path` is never replaced.
[[nodiscard]] std::string WriteIndexedPng(const std::filesystem::path& path, uint32_t width, uint32_t height,
                                          std::span<const uint8_t> pixels, std::span<const uint8_t, 768> dac,
                                          bool newName = false);

[[nodiscard]] std::optional<IndexedImage> ReadIndexedPng(const std::filesystem::path& path, std::string& error);

}  // namespace ironbars::host
