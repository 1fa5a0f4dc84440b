#include "host/console.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/output_file.h"

namespace ironbars::host {

int WriteText(std::FILE* out, std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0) return 0;
  return errno != 0 ? errno : EIO;
}

std::string TextFailure(int code) {
  if (code == 0 || code == EPIPE || code == EBADF) return "";
  return "cannot write standard output: " + ErrnoText(code);
}

StdoutConsole::StdoutConsole(std::FILE* out) : out_(out), terminal_(isatty(fileno(out)) != 0) {}

void StdoutConsole::Write(std::string_view text) {
  std::string converted;
  for (char c : text) {
    if (pendingCarriageReturn_ && c != '\n') converted += '\r';
    pendingCarriageReturn_ = c == '\r';
    if (c == '\r') continue;
    converted += c;
    atLineStart_ = c == '\n';
  }
  Put(converted);
}

void StdoutConsole::PutCharAtCursor(char c, uint16_t count) {
  if (!terminal_) return;
  Put(std::string(count, c) + std::string(count, '\b'));
}

void StdoutConsole::Clear() {
  pendingCarriageReturn_ = false;
  if (atLineStart_) return;
  Put("\n");
  atLineStart_ = true;
}

void StdoutConsole::Put(std::string_view text) {
  if (const int code = WriteText(out_, text); code != 0 && failure_ == 0) failure_ = code;
}

}  // namespace ironbars::host
