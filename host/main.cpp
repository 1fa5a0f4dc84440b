#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>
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

int main(int argc, char** argv) {
  using namespace ironbars::host;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const ParseResult parsed = ParseCommandLine(args);
  if (!parsed.options) {
    std::cerr << "ironbars: " << parsed.error << "\n";
    return kExitUsage;
  }
  const Options& options = *parsed.options;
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
  try {
    return options.offline ? RunOffline(options) : RunLive(options);
  } catch (const std::invalid_argument& e) {
    std::cerr << "ironbars: " << e.what() << "\n";
    return kExitUsage;
  } catch (const std::exception& e) {
    std::cerr << "ironbars: internal error: " << e.what() << "\n";
    return kExitInternal;
  }
}
