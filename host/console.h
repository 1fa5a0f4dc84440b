#pragma once
// The DOS text screen shown on the host's standard output: CR LF becomes the
// host's line end, the text-mode set starts a fresh line (the screen was
// cleared), and a character written at the cursor without moving it is, on a
// terminal, the character followed by a backspace. Written to a file or a
// pipe, such characters are left out: they would only pile up.

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/pc.h"

namespace ironbars::host {

// Writes `text` to `out` at once (flushed): 0, or the errno of the write
// that failed.
[[nodiscard]] int WriteText(std::FILE* out, std::string_view text);

// What to say when standard output could not take the program's text
// (`code`, an errno from WriteText): "cannot write standard output: why",
// as an output that fails says it. "" for no failure, for a reader that
// went away (EPIPE: the end of a pipeline, `| head`) and for a standard
// output that was closed (EBADF: nobody takes the text), which are no
// faults.
std::string TextFailure(int code);

class StdoutConsole final : public platform::TextConsole {
 public:
  explicit StdoutConsole(std::FILE* out);
  void Write(std::string_view text) override;
  void PutCharAtCursor(char c, uint16_t count) override;
  void Clear() override;
  // The errno of the first write that failed, or 0: the run goes on (the
  // text is no recording), and its end says it.
  int failure() const { return failure_; }

 private:
  void Put(std::string_view text);

  std::FILE* out_;
  bool terminal_;
  bool atLineStart_ = true;
  bool pendingCarriageReturn_ = false;
  int failure_ = 0;
};

}  // namespace ironbars::host
