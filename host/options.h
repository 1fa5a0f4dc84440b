#pragma once
// The command line: `ironbars [OPTIONS] [WORDS...]`. The options (see
// host/option_table.h, where each is described once) configure the host and
// the machine; every word that does not start with "-", and everything after
// a lone "--", is the DOS command tail the intro sees. Any other word that
// starts with "-" is a usage error.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/video_formats.h"
#include "platform/pc.h"

namespace ironbars::host {

enum class Scaling { kSharp, kNearest, kCrt };
enum class Aspect { kFourThirds, kSquare };
// The live window's presenter: OpenGL where a context can be made, else the
// SDL renderer; or the SDL renderer always.
enum class Renderer { kGl, kSdl };

struct Options {
  bool help = false;
  bool version = false;
  bool offline = false;
  std::optional<std::string> framesDir;
  std::optional<std::string> exportAssetsDir;
  std::optional<double> escAtSeconds;
  // --exit-hold: the exit text stays on show this long at the DOS prompt
  // (the window, the video); 0 ends the run with the program.
  double exitHoldSeconds = platform::kDefaultExitHoldSeconds;
  bool noCard = false;
  uint16_t cardPort = 0x220;
  std::optional<std::string> wavFile;
  std::optional<std::string> videoFile;
  int videoWidth = 1600;
  int videoHeight = 1200;
  bool videoNative = true;
  // --video-chroma, --video-quality, --video-format: the video's encoding
  // and container; empty when not given.
  std::optional<VideoChroma> videoChroma;
  std::optional<VideoQuality> videoQuality;
  std::optional<std::string> videoFormat;
  // --from, --to: the part of the run the recordings hold (machine time).
  std::optional<double> fromSeconds;
  std::optional<double> toSeconds;
  std::optional<std::string> cardTraceFile;
  std::optional<std::string> exportModFile;
  std::optional<std::string> songWavFile;
  std::optional<double> songSeconds;  // --seconds; the song's first pass when absent
  uint32_t freeMemoryBytes = 600'000;
  std::optional<int> windowScale;
  Scaling scaling = Scaling::kSharp;
  Aspect aspect = Aspect::kFourThirds;
  bool fullscreen = false;
  // The output options' additions (a value "-" is standard output for
  // --wav, --video, --card-trace, --export-mod and --song-wav):
  bool quiet = false;    // --quiet: no progress line, no summary lines
  bool verbose = false;  // --verbose: the libraries' own messages (FFmpeg's, ALSA's) on stderr
  Renderer renderer = Renderer::kGl;
  bool loop = false;  // live: start again when the presentation ends

  std::vector<std::string> words;  // the DOS command tail, word by word
  // The options given, by their long names, each once, in the order first given.
  std::vector<std::string_view> given;

  // " word1 word2" as DOS stores a tail (empty when there are no words).
  std::string CommandTail() const;
  // The video's container, by --video-format or the file's extension.
  std::optional<VideoContainer> VideoContainerChosen() const;
};

struct ParseResult {
  std::optional<Options> options;
  std::string error;  // one line, when options is empty
};

[[nodiscard]] ParseResult ParseCommandLine(const std::vector<std::string>& args);

// Whether a file name ends in an extension (".mkv"); "fifo" and
// "/dev/stdout" do not.
[[nodiscard]] bool HasExtension(const std::string& file);

// The `--help` text, made from the option table (host/option_docs.cpp).
std::string UsageText();

}  // namespace ironbars::host
