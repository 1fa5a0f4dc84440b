#pragma once
// The command line: `ironbars [OPTIONS] [WORDS...]`. Options start with "--"
// and configure the host and the machine; every other word, and everything
// after a lone "--", is the DOS command tail the intro sees.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
  bool noCard = false;
  uint16_t cardPort = 0x220;
  std::optional<std::string> wavFile;
  std::optional<std::string> videoFile;
  int videoWidth = 1600;
  int videoHeight = 1200;
  bool videoNative = true;
  std::optional<std::string> cardTraceFile;
  std::optional<std::string> exportModFile;
  std::optional<std::string> songWavFile;
  std::optional<double> songSeconds;  // --seconds; the song's first pass when absent
  uint32_t freeMemoryBytes = 600'000;
  std::optional<int> windowScale;
  Scaling scaling = Scaling::kSharp;
  Aspect aspect = Aspect::kFourThirds;
  bool fullscreen = false;
  Renderer renderer = Renderer::kGl;
  bool loop = false;     // live: start again when the presentation ends
  bool verbose = false;  // the libraries' own messages too
  std::vector<std::string> words;  // the DOS command tail, word by word

  // " word1 word2" as DOS stores a tail (empty when there are no words).
  std::string CommandTail() const;
};

struct ParseResult {
  std::optional<Options> options;
  std::string error;  // one line, when options is empty
};

[[nodiscard]] ParseResult ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText();

}  // namespace ironbars::host
