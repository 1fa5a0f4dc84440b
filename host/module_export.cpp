#include "host/module_export.h"

#include "host/output_set.h"
#include "host/session.h"
#include "host/signals.h"

namespace ironbars::host {

std::string ExportModule(const std::filesystem::path& path) { return WriteWholeFile(path, BuildModule()); }

int RunExportModule(const Options& options) {
  TemporaryFiles ours;
  ShutdownSignals signals(ours);  // the module cannot stop part-way: a signal removes it
  std::string error;
  std::unique_ptr<OutputSink> sink = OpenOutput(*options.exportModFile, ours, error);
  if (!sink) return OutputFailed(error);
  (void)sink->Write(BuildModule());  // a failure is kept for Complete
  OutputOutcome outcome;
  (void)outcome.Complete(*sink, "");
  return outcome.Status(0, 0);
}

}  // namespace ironbars::host
