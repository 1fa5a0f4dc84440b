/*
 * Carries a run's outputs from request to exit status. Add stores requests, Check fills in each
 * entry's target, and Open turns those targets into sinks or directories, so Check must succeed
 * before Open or WritesInto is called. OutputSet hands failures back as a status and message,
 * while OutputOutcome reports them itself and remembers them for Status. CheckCommandsGoAlone
 * stands apart and looks only at the parsed options.
 */
#include "host/output_set.h"

#include <signal.h>

#include <iostream>

#include "host/session.h"
#include "host/shown_text.h"

namespace ironbars::host {

// Entries are only appended, so an index stays valid, but a reference from target() may dangle
// after a later Add, because the vector can reallocate.
size_t OutputSet::Add(OutputRequest request) {
  entries_.push_back({std::move(request), {}, nullptr, nullptr});
  return entries_.size() - 1;
}

OutputRefusal OutputSet::Check() {
  for (Entry& entry : entries_) {
    // Tested before resolving, so that "-" for a directory ends as a usage error and not as an
    // output error.
    if (entry.request.shape == OutputShape::kDirectory && entry.request.name == "-") {
      return {kExitUsage, entry.request.option + " needs a directory, not standard output"};
    }
    if (std::string error = ResolveOutput(entry.request.name, entry.request.shape, entry.target); !error.empty()) {
      if (entry.request.shape == OutputShape::kDirectory) {
        // Keeps only the reason, from the last ": " on: "cannot write out: Permission denied"
        // becomes "cannot create the frame directory out: Permission denied". A message without ":
        // " would make substr throw.
        error = "cannot create the " + entry.request.what + " " + entry.target.name + error.substr(error.rfind(": "));
      }
      return {kExitOutputFailed, error};
    }
    // What stands at a name the directory's files take and is not a file
    // an earlier run left: never replaced, the run refused before anything
    // is opened or removed.
    if (entry.request.owns && entry.target.kind == OutputTarget::Kind::kDirectory && entry.target.exists) {
      std::string found;
      if (const int code = FindNotRegular(entry.target.path, entry.request.owns, found); code != 0) {
        return {kExitOutputFailed, "cannot read the directory " + entry.target.name + ": " + ErrnoText(code)};
      }
      if (!found.empty()) {
        const std::string shown = Shown((std::filesystem::path(entry.request.name) / found).string(), kShownNameChars);
        return {kExitOutputFailed, entry.request.option + " cannot replace " + shown + ": not a regular file"};
      }
    }
  }
  // Pairs are compared in a second pass because both targets must be resolved first. Three entries
  // give (0,1), (0,2) and (1,2).
  for (size_t i = 0; i < entries_.size(); ++i) {
    for (size_t j = i + 1; j < entries_.size(); ++j) {
      const Entry& a = entries_[i];
      const Entry& b = entries_[j];
      // Looking at one side's keepsNothing is enough, since equal identities mean the same device.
      const bool same = a.target.identity == b.target.identity && !a.target.keepsNothing;
      if (same) return {kExitUsage, a.request.option + " and " + b.request.option + " both write " + b.target.name};
      // A file among the ones a directory output replaces.
      for (const auto& [dir, file] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        if (!dir->request.owns || file->target.kind != OutputTarget::Kind::kFile) continue;
        // Only direct children clash: if owns takes "a.png", a directory "out" conflicts with the
        // file "out/a.png" but not with "out/sub/a.png".
        if (file->target.path.parent_path() == dir->target.path &&
            dir->request.owns(file->target.path.filename().string())) {
          return {kExitUsage, dir->request.option + " and " + file->request.option + " both write " +
                                  Shown(file->target.path.string(), kShownNameChars)};
        }
      }
    }
  }
  return {};
}

OutputRefusal OutputSet::Open() {
  for (Entry& entry : entries_) {
    // Such an entry keeps both pointers null, so sink() and directory() must not be called for it.
    if (entry.request.openedByWriter) continue;
    std::string error;
    if (entry.request.shape == OutputShape::kDirectory) {
      entry.directory = OutputDirectory::Open(entry.target, entry.request.what, entry.request.lock, ours_, error);
    } else {
      entry.sink = OutputSink::Open(entry.target, ours_, OutputSink::Completion::kReplaceDurably, error);
    }
    // Just one of the two was attempted, so both being null means that it failed. GiveUp then
    // undoes the earlier entries and passes over this one.
    if (!entry.sink && !entry.directory) {
      GiveUp();
      return {kExitOutputFailed, error};
    }
  }
  return {};
}

bool OutputSet::WritesInto(int descriptor) const {
  for (const Entry& entry : entries_) {
    // The qualifier is needed because the member function hides the free function of the same
    // name.
    if (host::WritesInto(entry.target, descriptor)) return true;
  }
  return false;
}

void OutputSet::GiveUp() {
  for (Entry& entry : entries_) {
    if (entry.sink) entry.sink->Discard();
    if (entry.directory) entry.directory->RemoveIfMadeAndEmpty();
  }
}

bool OutputOutcome::Complete(OutputSink& sink, const std::string& writerError) {
  // When the sink has an error too, the writer most likely failed because of it, so control goes
  // on to Commit, which discards the sink and returns that first error. This lets a reader that
  // went away be told from a real failure.
  if (!writerError.empty() && sink.error().empty()) {
    sink.Discard();
    Fail(writerError);
    return false;
  }
  const std::string error = sink.Commit();
  if (error.empty()) return true;
  if (sink.ReaderWentAway()) {
    readerWentAway_ = true;  // the end of a pipeline: nothing to say
  } else {
    Fail(error);
  }
  return false;
}

void OutputOutcome::Fail(const std::string& error) {
  failed_ = true;
  (void)OutputFailed(error);
}

// The order of the tests is the precedence: a failed output with signal 15 gives
// kExitOutputFailed, signal 2 alone gives 130.
int OutputOutcome::Status(int runStatus, int signal) const {
  if (failed_) return kExitOutputFailed;
  if (signal != 0) return 128 + signal;
  if (readerWentAway_) return 128 + SIGPIPE;
  return runStatus;
}

std::string CheckCommandsGoAlone(const Options& o) {
  const std::pair<const char*, bool> commands[] = {
      {"--export-mod", o.exportModFile.has_value()},
      {"--export-assets", o.exportAssetsDir.has_value()},
      {"--song-wav", o.songWavFile.has_value()},
  };
  const std::pair<const char*, bool> others[] = {
      {"--export-mod", o.exportModFile.has_value()},
      {"--export-assets", o.exportAssetsDir.has_value()},
      {"--song-wav", o.songWavFile.has_value()},
      {"--frames", o.framesDir.has_value()},
      {"--wav", o.wavFile.has_value()},
      {"--video", o.videoFile.has_value()},
      {"--card-trace", o.cardTraceFile.has_value()},
  };
  for (const auto& [command, given] : commands) {
    if (!given) continue;
    for (const auto& [other, otherGiven] : others) {
      // Comparing through string_view compares the text; two const char pointers would compare
      // addresses. The test also stops a command from clashing with its own entry in the second
      // table.
      if (otherGiven && std::string_view(other) != command) {
        return std::string(command) + " cannot be combined with " + other;
      }
    }
    // --offline alone (the outputs above imply it too).
    if (o.offline && !o.framesDir && !o.wavFile && !o.videoFile && !o.cardTraceFile) {
      return std::string(command) + " cannot be combined with --offline";
    }
    // A run's settings change nothing a command writes: given with one, they
    // are a mistake to point out, not to ignore. What goes with every
    // command is what it says on standard error.
    for (std::string_view option : o.given) {
      // For example, --seconds passes with --song-wav but is refused with --export-mod.
      const bool takes = option == command || option == "--quiet" || option == "--verbose" ||
                         (option == "--seconds" && std::string_view(command) == "--song-wav");
      if (!takes) return std::string(command) + " cannot be combined with " + std::string(option);
    }
    if (!o.words.empty()) {
      return std::string(command) + " cannot be combined with a word for the intro ('" + Shown(o.words[0]) + "')";
    }
  }
  return "";
}

}  // namespace ironbars::host
