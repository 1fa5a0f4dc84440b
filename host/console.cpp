/*
 * Translates DOS text for a stdio stream, keeping a pending carriage return and the line-start
 * state between calls.
 */
#include "host/console.h"

#include <unistd.h>

#include <string>

namespace ironbars::host {

StdoutConsole::StdoutConsole(std::FILE* out) : out_(out), terminal_(isatty(fileno(out)) != 0) {}

void StdoutConsole::Write(std::string_view text) {
  std::string converted;
  for (char c : text) {
    // A carriage return is held until the next character, even across calls: before a line feed it
    // vanishes, before anything else it is written out.
    if (pendingCarriageReturn_ && c != '\n') converted += '\r';
    pendingCarriageReturn_ = c == '\r';
    if (c == '\r') continue;
    converted += c;
    atLineStart_ = c == '\n';
  }
  std::fwrite(converted.data(), 1, converted.size(), out_);
  std::fflush(out_);
}

void StdoutConsole::PutCharAtCursor(char c, uint16_t count) {
  if (!terminal_) return;
  // As many backspaces as characters bring the cursor back.
  const std::string text = std::string(count, c) + std::string(count, '\b');
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fflush(out_);
}

void StdoutConsole::Clear() {
  pendingCarriageReturn_ = false;
  if (atLineStart_) return;
  std::fputc('\n', out_);
  std::fflush(out_);
  atLineStart_ = true;
}

}  // namespace ironbars::host
