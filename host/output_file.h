#pragma once
// The output layer: how every file, pipe and device the host writes is
// opened, written and completed.
//
// A name is resolved before anything is opened. A regular file, or a name
// not yet taken, is written to a temporary file created exclusively beside
// it (a hidden name with a random part, O_EXCL, never through a link) and
// renamed over the name only when complete; a link at the name is followed,
// so it stays a link, to the new file. Anything else (a FIFO, a pipe, a
// character device, /dev/stdout, "-" for standard output) is written
// directly as a stream: never replaced, renamed or removed. What is ours
// (the temporary files) goes on a failure or a signal; nothing else is
// touched.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <span>
#include <string>
#include <vector>

#include "host/byte_read_back.h"
#include "host/byte_sink.h"

namespace ironbars::host {

// The temporary files of ours that exist right now. Every one is made,
// renamed and removed here, under one lock, so that a signal that cannot
// wait for the run's own ending removes exactly them before the process
// exits.
class TemporaryFiles {
 public:
  TemporaryFiles() = default;
  TemporaryFiles(const TemporaryFiles&) = delete;
  TemporaryFiles& operator=(const TemporaryFiles&) = delete;

  // Creates a new file beside `base` in the directory `dir` (a descriptor)
  // under an unpredictable hidden name, exclusively; its descriptor, or -1
  // with errno. `name` receives the name.
  int Create(int dir, const std::string& base, std::string& name);
  // Renames the temporary `name` to `base`; `replace` false fails with
  // EEXIST when `base` is taken. 0 or an errno value.
  int Rename(int dir, const std::string& name, const std::string& base, bool replace);
  // Removes the temporary `name` (what has gone already is as good).
  void Remove(int dir, const std::string& name);

  // A directory made for an output (--frames, --export-assets): until it
  // is forgotten, RemoveAllAndExit removes it if it is still empty.
  void AddDirectory(const std::filesystem::path& path);
  void ForgetDirectory(const std::filesystem::path& path);

  // Removes every one, then the directories made that are still empty
  // (inner ones first), and ends the process at once with `status`; no new
  // one is made, renamed or removed once this has begun. Thread-safe.
  [[noreturn]] void RemoveAllAndExit(int status);

  size_t count();

 private:
  struct Entry {
    int dir;
    std::string name;
  };
  void Forget(int dir, const std::string& name);

  std::mutex mutex_;
  std::vector<Entry> entries_;
  std::vector<std::string> directories_;  // in the order made: outer ones first
};

// Which writes an output's place takes.
enum class OutputShape { kFile, kDirectory };

// Tells two outputs on one place apart, through links: a device and inode
// for what exists, the resolved path for a name not yet taken.
struct OutputIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::string path;
  friend bool operator==(const OutputIdentity&, const OutputIdentity&) = default;
};

// What stands at an output's name, found before anything is opened.
struct OutputTarget {
  enum class Kind { kFile, kStream, kDirectory };
  Kind kind = Kind::kFile;
  std::string name;            // for the messages: as given, or "standard output" for "-"
  std::filesystem::path path;  // kFile: the file, links resolved; kStream, kDirectory: what to open
  int descriptor = -1;         // kStream: one of ours to duplicate ("-", /dev/stdout, /dev/fd/N), or -1
  bool exists = false;         // kFile, kDirectory: something stands at the name already
  mode_t mode = 0;             // kFile that exists: its permission bits, which the new file keeps
  bool keepsNothing = false;   // the null device: any number of outputs may go there
  OutputIdentity identity;
};

// Resolves `name` for an output of `shape`. "" on success; else "cannot
// write NAME: why", an output error (exit 4): a missing or unwritable
// directory, a directory where a file should go, a file where a directory
// should go.
[[nodiscard]] std::string ResolveOutput(const std::string& name, OutputShape shape, OutputTarget& target);

// The name an output is written under until it is complete is hidden,
// beside it, and holds this between its dots; a temporary file of an
// earlier run that was killed is such a name.
inline constexpr std::string_view kTemporaryMark = ".ironbars-";

// A single file or stream being written.
class OutputSink final : public ByteSink, public ByteReadBack {
 public:
  // How a complete file takes its name.
  enum class Completion {
    kReplaceDurably,  // synced before and after the rename: a crash leaves the old file or the new one
    kReplace,         // renamed without a sync (a frame of thousands, which a new run makes again)
    kNewName,         // never over a file that stands there (the live window's pictures)
  };

  ~OutputSink() override;
  OutputSink(const OutputSink&) = delete;
  OutputSink& operator=(const OutputSink&) = delete;

  // Opens a resolved target: a temporary file beside it, or the stream.
  // Nothing, with `error` set ("cannot write NAME: why"), on failure.
  static std::unique_ptr<OutputSink> Open(const OutputTarget& target, TemporaryFiles& ours, Completion completion,
                                          std::string& error);
  // A file `base` in the directory `dir` (a descriptor of the caller's,
  // which must outlive the sink); `name` names it in the messages.
  static std::unique_ptr<OutputSink> OpenIn(int dir, const std::string& base, const std::string& name,
                                            TemporaryFiles& ours, Completion completion, std::string& error);

  [[nodiscard]] bool Write(std::span<const uint8_t> bytes) override;
  [[nodiscard]] bool Seekable() const override { return seekable_; }
  [[nodiscard]] int64_t Seek(int64_t offset, int whence) override;
  // What was written, read back from a file (pread; the write position
  // stays); -1 on a stream.
  [[nodiscard]] int64_t ReadAt(int64_t offset, std::span<uint8_t> into) override;
  [[nodiscard]] const std::string& error() const override { return error_; }
  [[nodiscard]] bool Settles() const override;
  void Settle() override;

  bool IsStream() const { return stream_; }
  // A stream whose reader has gone (EPIPE): the end of a pipeline, not a fault.
  bool ReaderWentAway() const { return readerWentAway_; }
  const std::string& name() const { return name_; }

  // Completes the output: a file is synced as its completion says and
  // renamed into place, a stream closed. "" or "cannot write NAME: why"; a
  // file that fails is removed. A sink that has failed before is discarded
  // and its first error returned.
  [[nodiscard]] std::string Commit();
  // Gives it up: a file's temporary goes; a stream stays as written, which
  // is not ours to remove.
  void Discard();

 private:
  OutputSink(TemporaryFiles& ours, std::string name) : ours_(ours), name_(std::move(name)) {}
  bool Fail(int code);
  void CloseFile();

  TemporaryFiles& ours_;
  std::string name_;
  int fd_ = -1;
  int dir_ = -1;  // a file: its directory, ours to close when ownsDir_
  bool ownsDir_ = false;
  std::string base_;       // a file: its name in dir_
  std::string temporary_;  // a file: the temporary's name in dir_, "" once renamed or removed
  Completion completion_ = Completion::kReplaceDurably;
  bool seekable_ = false;
  int64_t origin_ = 0;       // a stream that can seek (a redirected standard output): where it started
  off_t writebackFrom_ = 0;  // a durable file: where the pages not yet sent to the disk begin
  bool stream_ = false;
  bool committed_ = false;
  bool readerWentAway_ = false;
  std::string error_;
  std::atomic<int> settleError_{0};  // the first errno of a Settle, for Commit to report
};

// A directory that takes files (--frames, --export-assets): created with its
// parents when missing, held open so that its files go where it was found,
// and, for a run's frames, locked against a second run.
class OutputDirectory {
 public:
  OutputDirectory(const OutputDirectory&) = delete;
  OutputDirectory& operator=(const OutputDirectory&) = delete;
  ~OutputDirectory();

  // `what` names it in the messages ("frame directory"). With `lock`, a
  // directory another run holds is an error ("... is in use by another
  // run"). The directories it makes are told to `ours`, so that a signal
  // that cannot wait removes them while they are empty. Nothing, with
  // `error` set, on failure.
  static std::unique_ptr<OutputDirectory> Open(const OutputTarget& target, const std::string& what, bool lock,
                                               TemporaryFiles& ours, std::string& error);

  // Removes the regular files whose names match `pattern`; "" or why not.
  [[nodiscard]] std::string RemoveMatching(const std::regex& pattern);
  // A file in it.
  std::unique_ptr<OutputSink> OpenFile(const std::string& base, TemporaryFiles& ours, OutputSink::Completion completion,
                                       std::string& error) const;
  // A whole file in it, replaced without a sync; "" or why not.
  [[nodiscard]] std::string WriteFile(const std::string& base, std::span<const uint8_t> bytes,
                                      TemporaryFiles& ours) const;
  // Undoes the making of the directories it made, when they are still
  // empty. True when it made this one and has removed it.
  bool RemoveIfMadeAndEmpty();

  const std::filesystem::path& path() const { return path_; }

 private:
  OutputDirectory(std::filesystem::path path, std::filesystem::path name, TemporaryFiles& ours)
      : path_(std::move(path)), name_(std::move(name)), ours_(ours) {}
  std::filesystem::path path_;  // resolved
  std::filesystem::path name_;  // as given, for the messages
  TemporaryFiles& ours_;
  int fd_ = -1;
  std::vector<std::filesystem::path> made_;  // the directories this made, outermost first
};

// Looks in the directory `dir` for the entries whose names `owns` takes
// but that are no regular files (a link, a FIFO, a directory, a device): no
// file an earlier run left, so not ours to replace. `found` is the first
// such name in order, or "" when there is none. 0, or the errno when the
// directory cannot be read.
[[nodiscard]] int FindNotRegular(const std::filesystem::path& dir, const std::function<bool(const std::string&)>& owns,
                                 std::string& found);

// Resolves `name` and opens it as a single file or stream; nothing, with
// `error` set, when it cannot be written.
std::unique_ptr<OutputSink> OpenOutput(const std::string& name, TemporaryFiles& ours, std::string& error,
                                       OutputSink::Completion completion = OutputSink::Completion::kReplaceDurably);

// Whether `target` is what `descriptor` is open on (the null device, which
// keeps nothing, never is).
bool WritesInto(const OutputTarget& target, int descriptor);

// Writes `bytes` to `path` whole, or not at all; "" or "cannot write PATH: why".
[[nodiscard]] std::string WriteWholeFile(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                                         OutputSink::Completion completion = OutputSink::Completion::kReplaceDurably);

// The reason for an errno value, as strerror gives it.
std::string ErrnoText(int code);

// --- Until VideoWriter writes through a ByteSink (then these go) -----------
// The video's own file, PATH.part, renamed into place by RenameIntoPlace
// ("" or "cannot write PATH: why") or removed by DiscardPartial.
std::filesystem::path PartialPath(const std::filesystem::path& path);
[[nodiscard]] std::string RenameIntoPlace(const std::filesystem::path& path);
void DiscardPartial(const std::filesystem::path& path);

}  // namespace ironbars::host
