#include "host/shown_text.h"

namespace ironbars::host {

std::string EscapeControls(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7F) {
      line += c;
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      line += "\\x";
      line += kHex[u >> 4];
      line += kHex[u & 0x0F];
    }
  }
  return line;
}

std::string Shown(std::string_view text, size_t limit) {
  if (text.size() <= limit) return EscapeControls(text);
  size_t cut = limit;
  // Back to the start of a character: a UTF-8 continuation byte is 10xxxxxx.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return EscapeControls(text.substr(0, cut)) + "...";
}

}  // namespace ironbars::host
