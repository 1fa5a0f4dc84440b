/*
 * Writes the built module to a file or a stream, with the exit status taken from how the output
 * went.
 */
#include "host/module_export.h"

#include <iostream>

#include "host/output_set.h"
#include "host/session.h"
#include "host/signals.h"

namespace ironbars::host {

std::string ExportModule(const std::filesystem::path& path) { return WriteWholeFile(path, BuildModule()); }

int RunExportModule(const Options& options) {
  TemporaryFiles ours;
  // Takes the temporary files by reference, so it is declared after them and destroyed before
  // them.
  ShutdownSignals signals(ours);  // the module cannot stop part-way: a signal removes it
  OutputTarget target;
  std::string error = ResolveOutput(*options.exportModFile, OutputShape::kFile, target);
  // A name that did not resolve skips the opening, so a null sink covers both failures, with the
  // reason in `error`.
  std::unique_ptr<OutputSink> sink =
      error.empty() ? OutputSink::Open(target, ours, OutputSink::Completion::kReplaceDurably, error) : nullptr;
  if (!sink) return OutputFailed(error);
  const std::vector<uint8_t> module = BuildModule();
  (void)sink->Write(module);  // a failure is kept for Complete
  OutputOutcome outcome;
  // No message when the module itself goes to stderr, where the text would end up among its bytes.
  if (outcome.Complete(*sink, "") && !options.quiet && !WritesInto(target, STDERR_FILENO)) {
    std::cerr << "ironbars: wrote " << sink->name() << ": " << module.size() << " bytes\n";
  }
  // No machine ran, so the program's status and the signal are both passed as 0.
  return outcome.Status(0, 0);
}

}  // namespace ironbars::host
