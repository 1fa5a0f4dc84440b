/*
 * Splits the text at its first x and checks each part as a whole number against its own maximum.
 */
#include "host/video_size.h"

#include <charconv>

namespace ironbars::host {

namespace {
std::optional<int> Side(std::string_view text, int largest) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so the end check turns down
  // 640x480x2, whose second part stops after 480.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < kMinVideoSide || value > largest || value % 2 != 0) return std::nullopt;
  return value;
}
}  // namespace

std::optional<std::pair<int, int>> ParseVideoSize(const std::string& text) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return std::nullopt;
  const auto w = Side(std::string_view(text).substr(0, x), kMaxVideoWidth);
  const auto h = Side(std::string_view(text).substr(x + 1), kMaxVideoHeight);
  if (!w || !h) return std::nullopt;
  return std::pair{*w, *h};
}

}  // namespace ironbars::host
