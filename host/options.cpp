#include "host/options.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "host/option_table.h"
#include "host/shown_text.h"
#include "host/video_formats.h"
#include "platform/pc.h"

namespace ironbars::host {

namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Edits (insert, delete, replace, swap two neighbours) from a to b: the
// optimal string alignment distance, case ignored.
size_t EditDistance(std::string_view a, std::string_view b) {
  const std::string x = Lower(a);
  const std::string y = Lower(b);
  std::vector<std::vector<size_t>> d(x.size() + 1, std::vector<size_t>(y.size() + 1));
  for (size_t i = 0; i <= x.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= y.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= x.size(); ++i) {
    for (size_t j = 1; j <= y.size(); ++j) {
      const size_t replace = x[i - 1] == y[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + replace});
      if (i > 1 && j > 1 && x[i - 1] == y[j - 2] && x[i - 2] == y[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[x.size()][y.size()];
}

// The option a mistyped word most likely meant, or "": a long name within a
// few edits of it (one for a short word, two for a long one), else the only
// long name it begins, else for a single letter the short name that differs
// only in case (-v for -V).
std::string NearestOption(std::string_view word) {
  std::string_view body = word.substr(0, word.find('='));
  const size_t dashes = std::min<size_t>(body.find_first_not_of('-'), body.size());
  body.remove_prefix(dashes);
  if (body.empty()) return "";
  const size_t allowed = body.size() <= 3 ? 0 : body.size() <= 6 ? 1 : 2;
  std::string best;
  size_t bestDistance = allowed + 1;
  bool tie = false;
  for (const OptionSpec& option : OptionTable()) {
    const size_t distance = EditDistance(body, option.name.substr(2));
    if (distance < bestDistance) {
      best = option.name;
      bestDistance = distance;
      tie = false;
    } else if (distance == bestDistance) {
      tie = true;
    }
  }
  if (!best.empty() && !tie) return best;
  if (body.size() >= 2) {
    std::vector<std::string_view> begun;
    for (const OptionSpec& option : OptionTable()) {
      if (option.name.substr(2).starts_with(Lower(body))) begun.push_back(option.name);
    }
    if (begun.size() == 1) return std::string(begun[0]);
  }
  if (body.size() == 1) {
    for (const OptionSpec& option : OptionTable()) {
      for (std::string_view name : NamesOf(option)) {
        if (name.size() == 2 && Lower(name.substr(1)) == Lower(body)) return std::string(name);
      }
    }
  }
  return "";
}

std::string UnknownOption(const std::string& word) {
  const std::string name = word.substr(0, word.find('='));
  std::string error = "unknown option '" + Shown(name) + "'";
  if (const std::string nearest = NearestOption(word); !nearest.empty())
    return error + "; did you mean " + nearest + "?";
  error += " (see --help";
  if (!name.starts_with("--")) error += "; a word for the intro that starts with - goes after a lone --";
  return error + ")";
}

// The video's options against each other, before any work: the container
// must be one we write, and the encoding options must fit it. A name with
// no extension at all (/dev/stdout, a FIFO) is told apart when the output
// is opened: a stream gets Matroska, a file must say its container.
std::string CheckVideoOptions(const Options& o) {
  if (!o.videoFile) {
    if (o.videoChroma) return "--video-chroma goes with --video";
    if (o.videoQuality) return "--video-quality goes with --video";
    if (o.videoFormat) return "--video-format goes with --video";
    return "";
  }
  const auto container = o.VideoContainerChosen();
  if (!container && HasExtension(*o.videoFile)) {
    return "--video cannot tell the container of '" + Shown(*o.videoFile, kShownNameChars) + "': end the name in " +
           SupportedContainers(".") + ", or name the container with --video-format";
  }
  if (container == VideoContainer::kGif && (o.videoChroma || o.videoQuality)) {
    return "a GIF holds the palette pictures exactly: --video-chroma and --video-quality do not apply to it";
  }
  if (o.videoQuality == VideoQuality::kLossless && o.videoChroma == VideoChroma::k420) {
    return "--video-quality lossless keeps every pixel in full colour: it cannot go with --video-chroma 420";
  }
  return "";
}

std::string CheckClipOptions(const Options& o) {
  if (!o.fromSeconds && !o.toSeconds) return "";
  if (!o.videoFile && !o.wavFile && !o.framesDir) return "--from and --to go with --video, --wav or --frames";
  if (o.toSeconds && *o.toSeconds <= o.fromSeconds.value_or(0.0)) return "--to must come after --from";
  return "";
}

}  // namespace

bool HasExtension(const std::string& file) {
  const std::string base = std::filesystem::path(file).filename().string();
  const size_t dot = base.rfind('.');
  return dot != std::string::npos && dot != 0;
}

std::optional<VideoContainer> Options::VideoContainerChosen() const {
  if (videoFormat) return ContainerNamed(*videoFormat);
  return videoFile ? ContainerOfFile(*videoFile) : std::nullopt;
}

std::string Options::CommandTail() const {
  std::string tail;
  for (const std::string& word : words) tail += " " + word;
  return tail;
}

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      o.words.insert(o.words.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    if (!arg.starts_with('-')) {
      o.words.push_back(arg);
      continue;
    }
    // Long options take their value after '='; short ones are flags alone.
    const size_t equals = arg.starts_with("--") ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, equals);
    const OptionSpec* option = FindOption(name);
    if (option == nullptr) return {std::nullopt, EscapeControls(UnknownOption(arg))};
    // An output names one place: a second one would silently replace the
    // first. The settings may be given again (the last one counts), as a
    // script's defaults are overridden by the words after them.
    const bool output = option->kind == ValueKind::kFile || option->kind == ValueKind::kDirectory;
    if (output && std::ranges::find(o.given, option->name) != o.given.end()) {
      return {std::nullopt, std::string(option->name) + " can be given only once"};
    }
    std::string value;
    if (option->argument.empty()) {
      if (equals != std::string::npos) return {std::nullopt, EscapeControls(name + " takes no value")};
    } else if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return {std::nullopt, EscapeControls(name + " needs a value")};
    }
    if (std::string error = option->apply(*option, o, value); !error.empty())
      return {std::nullopt, EscapeControls(error)};
    if (std::ranges::find(o.given, option->name) == o.given.end()) o.given.push_back(option->name);
  }

  if (o.songSeconds && !o.songWavFile) return {std::nullopt, "--seconds goes with --song-wav"};
  // The WAV is the card's output: a machine without the card has none.
  if (o.wavFile && o.noCard) return {std::nullopt, "--wav records the sound card: it cannot go with --no-card"};
  if (std::string error = CheckVideoOptions(o); !error.empty()) return {std::nullopt, EscapeControls(error)};
  if (std::string error = CheckClipOptions(o); !error.empty()) return {std::nullopt, error};

  const std::string tail = o.CommandTail();
  if (tail.size() > platform::Pc::kMaxCommandTail) {
    return {std::nullopt, "the words after the options make a DOS command tail of " + std::to_string(tail.size()) +
                              " characters; at most " + std::to_string(platform::Pc::kMaxCommandTail) + " fit"};
  }
  for (const std::string& word : o.words) {
    for (char c : word) {
      if (c == '\r' || c == '\n') return {std::nullopt, "a word of the command tail cannot hold a line break"};
    }
  }
  return {o, ""};
}

}  // namespace ironbars::host
