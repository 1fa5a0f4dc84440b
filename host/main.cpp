#include <signal.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "host/asset_export.h"
#include "host/console.h"
#include "host/media.h"
#include "host/module_export.h"
#include "host/options.h"
#include "host/output_set.h"
#include "host/session.h"
#include "host/song_wav.h"

#ifndef IRONBARS_VERSION
#define IRONBARS_VERSION "unknown"
#endif

namespace {

using namespace ironbars::host;

// --help and --version: standard output that cannot take the text fails as
// an output does.
int Print(const std::string& text) {
  const std::string failure = TextFailure(WriteText(stdout, text));
  return failure.empty() ? 0 : OutputFailed(failure);
}

int Run(const Options& options) {
  if (options.help) return Print(UsageText());
  if (options.version) return Print("ironbars " IRONBARS_VERSION "\n");
  if (const std::string error = CheckCommandsGoAlone(options); !error.empty()) {
    std::cerr << "ironbars: " << error << "\n";
    return kExitUsage;
  }
  if (options.exportModFile) return RunExportModule(options);
  if (options.songWavFile) return RunSongWav(options);
  if (options.exportAssetsDir) return RunExportAssets(options);
  // The window and the video encoder are in a module of their own, loaded
  // only for a run that needs them: before any work, so that a missing one
  // is told at once and leaves everything as it was.
  MediaModule media;
  const bool needsMedia = NeedsMedia(options);
  if (needsMedia) {
    if (const std::string error = media.Load(); !error.empty()) {
      std::cerr << "ironbars: " << error << "\n";
      return kExitInternal;
    }
    media.table().routeLibraryLog(options.verbose ? 1 : 0);
  }
  if (options.offline) return RunOffline(options, needsMedia ? &media : nullptr);
  return media.table().runLive(&options);
}

}  // namespace

int main(int argc, char** argv) {
  // Before any file is opened: a closed standard descriptor would be the
  // next file's number.
  if (!EnsureStandardDescriptors()) return kExitOutputFailed;
  // A reader that goes away (`| head`) is an error of the write, which the
  // output that made it handles; it never kills the other outputs.
  signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const ParseResult parsed = ParseCommandLine(args);
  if (!parsed.options) {
    std::cerr << "ironbars: " << parsed.error << "\n";
    return kExitUsage;
  }
  // Only the parser's refusals and those of the outputs' checks are usage
  // errors: together they turn down every command line that cannot run, so
  // whatever escapes from here on is a fault of the program's own.
  return RunReportingInternalErrors([&parsed] { return Run(*parsed.options); }, std::cerr);
}
