#pragma once
// The outputs of one run, taken together: every name resolved and every pair
// compared before anything is opened, every one opened before any work is
// done, and each completed or given up at the end.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/output_file.h"

namespace ironbars::host {

struct OutputRequest {
  std::string option{};  // "--wav": the messages name it
  std::string name{};    // as given; "-" is standard output
  OutputShape shape = OutputShape::kFile;
  std::string what{};  // a directory, in the messages ("frame directory")
  bool lock = false;   // a directory a second run must not use at the same time
  // A directory: whether a name is one of the files it replaces in there.
  std::function<bool(const std::string&)> owns{};
  bool openedByWriter = false;  // checked here, opened by its writer (the video, for now)
};

// Why the outputs cannot be had: the exit status (kExitUsage or
// kExitOutputFailed) and one line.
struct OutputRefusal {
  int status = 0;
  std::string message;
  explicit operator bool() const { return status != 0; }
};

class OutputSet {
 public:
  explicit OutputSet(TemporaryFiles& ours) : ours_(ours) {}

  // Its index, for target(), sink() and directory().
  size_t Add(OutputRequest request);
  // Resolves every name: one that cannot be written is an output error (so
  // is a directory where a name its `owns` takes holds something other
  // than a regular file), two outputs on one place (through links, "-" and
  // /dev/stdout alike) a usage error naming both options. Opens nothing.
  [[nodiscard]] OutputRefusal Check();
  const OutputTarget& target(size_t index) const { return entries_[index].target; }
  // Opens every one, after Check; when one fails, those opened are given up.
  [[nodiscard]] OutputRefusal Open();
  OutputSink& sink(size_t index) { return *entries_[index].sink; }
  OutputDirectory& directory(size_t index) { return *entries_[index].directory; }
  // Whether an output writes into what `descriptor` is open on (standard
  // output, where the DOS screen would go; the terminal of standard error).
  bool WritesInto(int descriptor) const;
  // Gives up every file that is not complete and the directories made.
  void GiveUp();

 private:
  struct Entry {
    OutputRequest request;
    OutputTarget target;
    std::unique_ptr<OutputSink> sink;
    std::unique_ptr<OutputDirectory> directory;
  };
  TemporaryFiles& ours_;
  std::vector<Entry> entries_;
};

// How the outputs of a run ended, for its exit status.
class OutputOutcome {
 public:
  // Completes a sink: commits it, or gives it up when its writer failed
  // (`writerError`). A failure is said on standard error, one line. True
  // when the output is complete.
  bool Complete(OutputSink& sink, const std::string& writerError);
  // A failure of another kind (a directory's frames), said the same way.
  void Fail(const std::string& error);
  // An output that failed (4) before a signal (128 + it) before a reader of a
  // stream that went away (128 + SIGPIPE) before the run's own status.
  int Status(int runStatus, int signal) const;

 private:
  bool failed_ = false;
  bool readerWentAway_ = false;
};

// --export-mod, --export-assets and --song-wav write something and exit:
// each goes alone, without the others, a run's outputs, its settings or
// the intro's words, which change nothing they write (--quiet and
// --verbose go with each, --seconds with --song-wav). "" or a usage error
// naming both.
[[nodiscard]] std::string CheckCommandsGoAlone(const Options& options);

}  // namespace ironbars::host
