#include "host/console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/output_file.h"

namespace ironbars::host {

int WriteText(std::FILE* out, std::string_view text) {
  // What stdio holds goes first; the text then goes straight to the
  // descriptor, which may have been handed over non-blocking (a pipe to a
  // slow reader): stdio would give up at the first EAGAIN and lose what it
  // held, so a full pipe is waited on, as every output does.
  errno = 0;
  if (std::fflush(out) != 0) return errno != 0 ? errno : EIO;
  const int fd = fileno(out);
  if (fd < 0) return EBADF;
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd ready{fd, POLLOUT, 0};
        poll(&ready, 1, -1);
        continue;
      }
      return errno;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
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
