#pragma once
// The DOS text screen shown on the host's standard output: CR LF becomes the
// host's line end, the text-mode set starts a fresh line (the screen was
// cleared), and a character written at the cursor without moving it is, on a
// terminal, the character followed by a backspace. Written to a file or a
// pipe, such characters are left out: they would only pile up.

#include <cstdio>
#include <string_view>

#include "platform/pc.h"

namespace ironbars::host {

class StdoutConsole final : public platform::TextConsole {
 public:
  explicit StdoutConsole(std::FILE* out);
  void Write(std::string_view text) override;
  void PutCharAtCursor(char c, uint16_t count) override;
  void Clear() override;

 private:
  std::FILE* out_;
  bool terminal_;
  bool atLineStart_ = true;
  bool pendingCarriageReturn_ = false;
};

}  // namespace ironbars::host
