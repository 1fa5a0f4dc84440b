#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "host/asset_export.h"
#include "host/module_export.h"
#include "host/options.h"
#include "host/session.h"
#include "host/song_wav.h"

#ifndef IRONBARS_VERSION
#define IRONBARS_VERSION "unknown"
#endif

namespace {

using namespace ironbars::host;

int Run(const Options& options) {
  if (options.help) {
    std::cout << UsageText();
    return 0;
  }
  if (options.version) {
    std::cout << "ironbars " IRONBARS_VERSION "\n";
    return 0;
  }
  if (options.exportModFile) {
    if (const std::string error = ExportModule(*options.exportModFile); !error.empty()) return OutputFailed(error);
    return 0;
  }
  if (options.songWavFile) {
    if (const std::string error = WriteSongWav(*options.songWavFile, options.songSeconds); !error.empty()) {
      return OutputFailed(error);
    }
    return 0;
  }
  if (options.exportAssetsDir) {
    std::vector<std::filesystem::path> written;
    if (const std::string error = ExportAssets(*options.exportAssetsDir, written); !error.empty()) {
      return OutputFailed(error);
    }
    for (const auto& path : written) std::cerr << "ironbars: wrote " << path.string() << "\n";
    return 0;
  }
  return options.offline ? RunOffline(options) : RunLive(options);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const ParseResult parsed = ParseCommandLine(args);
  if (!parsed.options) {
    std::cerr << "ironbars: " << parsed.error << "\n";
    return kExitUsage;
  }
  // Only the parser's refusals are usage errors: it has turned down every
  // command line it cannot run, so whatever escapes from here on is a fault
  // of the program's own.
  return RunReportingInternalErrors([&parsed] { return Run(*parsed.options); }, std::cerr);
}
