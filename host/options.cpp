#include "host/options.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>

#include "host/video_writer.h"
#include "platform/pc.h"

namespace ironbars::host {

namespace {

constexpr int kMaxWindowScale = 16;
constexpr double kMaxEscAtSeconds = 86'400.0;
constexpr double kMaxSongSeconds = 3'600.0;

template <typename T>
std::optional<T> ParseInteger(const std::string& text) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

std::optional<double> ParseSeconds(const std::string& text) {
  // Plain decimal notation only: digits, an optional point and fraction.
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The video's options against each other, before any work: the container
// must be one we write, and the encoding options must fit it.
std::string CheckVideoOptions(const Options& o) {
  if (!o.videoFile) {
    if (o.videoChroma) return "--video-chroma goes with --video";
    if (o.videoQuality) return "--video-quality goes with --video";
    if (o.videoFormat) return "--video-format goes with --video";
    return "";
  }
  const auto container = o.VideoContainerChosen();
  if (!container) {
    return "--video cannot tell the container of '" + *o.videoFile + "': end the name in " + SupportedContainers(".") +
           ", or name the container with --video-format";
  }
  if (*container == VideoContainer::kGif && (o.videoChroma || o.videoQuality)) {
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
  using Setter = std::function<std::string(const std::string&)>;  // returns an error, or ""
  const std::map<std::string, Setter> valued{
      {"--frames",
       [&](const std::string& v) -> std::string {
         if (v.empty()) return "--frames needs a directory";
         o.framesDir = v;
         o.offline = true;
         return "";
       }},
      {"--export-assets",
       [&](const std::string& v) -> std::string {
         if (v.empty()) return "--export-assets needs a directory";
         o.exportAssetsDir = v;
         return "";
       }},
      {"--wav",
       [&](const std::string& v) -> std::string {
         if (v.empty()) return "--wav needs a file name";
         o.wavFile = v;
         o.offline = true;
         return "";
       }},
      {"--video",
       [&](const std::string& v) -> std::string {
         if (v.empty()) return "--video needs a file name";
         o.videoFile = v;
         o.offline = true;
         return "";
       }},
      {"--video-size",
       [&](const std::string& v) -> std::string {
         const auto size = ParseVideoSize(v);
         if (!size)
           return "--video-size needs WIDTHxHEIGHT, even numbers from 16x16 up to " + std::to_string(kMaxVideoWidth) +
                  "x" + std::to_string(kMaxVideoHeight) + ", such as 2880x2160, not '" + v + "'";
         o.videoWidth = size->first;
         o.videoHeight = size->second;
         return "";
       }},
      {"--video-fps",
       [&](const std::string& v) -> std::string {
         if (v == "70.086" || v == "native")
           o.videoNative = true;
         else if (v == "60")
           o.videoNative = false;
         else
           return "--video-fps is 70.086 (native) or 60, not '" + v + "'";
         return "";
       }},
      {"--video-chroma",
       [&](const std::string& v) -> std::string {
         if (v == "420")
           o.videoChroma = VideoChroma::k420;
         else if (v == "444")
           o.videoChroma = VideoChroma::k444;
         else
           return "--video-chroma is 420 or 444, not '" + v + "'";
         return "";
       }},
      {"--video-quality",
       [&](const std::string& v) -> std::string {
         if (v == "high")
           o.videoQuality = VideoQuality::kHigh;
         else if (v == "lossless")
           o.videoQuality = VideoQuality::kLossless;
         else
           return "--video-quality is 'high' or 'lossless', not '" + v + "'";
         return "";
       }},
      {"--video-format",
       [&](const std::string& v) -> std::string {
         if (!ContainerNamed(v)) return "--video-format is one of " + SupportedContainers() + ", not '" + v + "'";
         o.videoFormat = v;
         return "";
       }},
      {"--from",
       [&](const std::string& v) -> std::string {
         const auto s = ParseSeconds(v);
         if (!s || *s > kMaxEscAtSeconds) return "--from needs a machine time in seconds such as 60, not '" + v + "'";
         o.fromSeconds = *s;
         return "";
       }},
      {"--to",
       [&](const std::string& v) -> std::string {
         const auto s = ParseSeconds(v);
         if (!s || *s > kMaxEscAtSeconds) return "--to needs a machine time in seconds such as 65, not '" + v + "'";
         o.toSeconds = *s;
         return "";
       }},
      {"--card-trace",
       [&](const std::string& v) -> std::string {
         if (v.empty()) return "--card-trace needs a file name";
         o.cardTraceFile = v;
         o.offline = true;
         return "";
       }},
      {"--export-mod",
       [&](const std::string& v) -> std::string {
         if (v.empty()) return "--export-mod needs a file name";
         o.exportModFile = v;
         return "";
       }},
      {"--song-wav",
       [&](const std::string& v) -> std::string {
         if (v.empty()) return "--song-wav needs a file name";
         o.songWavFile = v;
         return "";
       }},
      {"--seconds",
       [&](const std::string& v) -> std::string {
         const auto s = ParseSeconds(v);
         if (!s || *s <= 0 || *s > kMaxSongSeconds)
           return "--seconds needs a length in seconds above 0 and at most 3600, such as 30, not '" + v + "'";
         o.songSeconds = *s;
         return "";
       }},
      {"--card-port",
       [&](const std::string& v) -> std::string {
         uint16_t port = 0;
         const bool hex = v.rfind("0x", 0) == 0 || v.rfind("0X", 0) == 0;
         const std::string digits = hex ? v.substr(2) : v;
         const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port, 16);
         if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || port < 0x100 ||
             port > 0x3F0 || (port & 0x0F) != 0)
           return "--card-port needs a port such as 0x240 (0x100 to 0x3F0, a multiple of 0x10), not '" + v + "'";
         o.cardPort = port;
         return "";
       }},
      {"--esc-at",
       [&](const std::string& v) -> std::string {
         const auto s = ParseSeconds(v);
         if (!s || *s > kMaxEscAtSeconds) return "--esc-at needs a time in seconds such as 2.5, not '" + v + "'";
         o.escAtSeconds = *s;
         return "";
       }},
      {"--free-memory",
       [&](const std::string& v) -> std::string {
         const auto n = ParseInteger<uint32_t>(v);
         if (!n || *n > platform::Pc::kMaxFreeMemoryBytes)
           return "--free-memory needs a byte count from 0 to " + std::to_string(platform::Pc::kMaxFreeMemoryBytes) +
                  ", not '" + v + "'";
         o.freeMemoryBytes = *n;
         return "";
       }},
      {"--window-scale",
       [&](const std::string& v) -> std::string {
         const auto n = ParseInteger<int>(v);
         if (!n || *n < 1 || *n > kMaxWindowScale)
           return "--window-scale needs a whole number from 1 to " + std::to_string(kMaxWindowScale) + ", not '" + v +
                  "'";
         o.windowScale = *n;
         return "";
       }},
      {"--scaling",
       [&](const std::string& v) -> std::string {
         if (v == "sharp")
           o.scaling = Scaling::kSharp;
         else if (v == "nearest")
           o.scaling = Scaling::kNearest;
         else
           return "--scaling is 'sharp' or 'nearest', not '" + v + "'";
         return "";
       }},
      {"--aspect",
       [&](const std::string& v) -> std::string {
         if (v == "4:3")
           o.aspect = Aspect::kFourThirds;
         else if (v == "square")
           o.aspect = Aspect::kSquare;
         else
           return "--aspect is '4:3' or 'square', not '" + v + "'";
         return "";
       }},
  };
  const std::map<std::string, std::function<void()>> flags{
      {"--help", [&] { o.help = true; }},
      {"--version", [&] { o.version = true; }},
      {"--offline", [&] { o.offline = true; }},
      {"--no-card", [&] { o.noCard = true; }},
      {"--fullscreen", [&] { o.fullscreen = true; }},
  };

  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      o.words.insert(o.words.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    if (arg.rfind("--", 0) != 0) {
      o.words.push_back(arg);
      continue;
    }
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    if (const auto flag = flags.find(name); flag != flags.end()) {
      if (equals != std::string::npos) return {std::nullopt, name + " takes no value"};
      flag->second();
      continue;
    }
    const auto setter = valued.find(name);
    if (setter == valued.end()) return {std::nullopt, "unknown option '" + name + "' (see --help)"};
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return {std::nullopt, name + " needs a value"};
    }
    if (std::string error = setter->second(value); !error.empty()) return {std::nullopt, error};
  }

  if (o.songSeconds && !o.songWavFile) return {std::nullopt, "--seconds goes with --song-wav"};
  if (std::string error = CheckVideoOptions(o); !error.empty()) return {std::nullopt, error};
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

std::string UsageText() {
  return R"(Usage: ironbars [OPTIONS] [WORDS...]

Ironbars plays a 1990s PC intro: three computed scenes in 320x200 with 256
colours and a four-channel module song, about 80 seconds. Words that are not
options (and everything after a lone --) form the DOS command line the intro
sees; any word turns the music off, for example `ironbars nomusic`.

Live (the default): a window showing the picture at 4:3, the music on the
audio output. Keys: Esc ends the presentation during the first two scenes;
Alt+Enter or F11 toggles fullscreen; F12 saves the picture on screen (as
ironbars-TIME.png and a 1600x1200 copy). Closing the window or Ctrl+C ends
it too.

Options:
  --help                 show this text and exit
  --version              show the version and exit
  --offline              run on a virtual clock, without window or audio,
                         as fast as the machine allows
  --frames DIR           offline: write every picture shown as an indexed PNG
                         DIR/frame-000000.png, ... (replaces earlier frames)
  --export-assets DIR    write the built-in pictures as indexed PNG files
                         (lettering.png, model-texture.png, logo.png) into DIR
                         and exit
  --esc-at SECONDS       press Esc at this machine time (and keep it held)
  --wav FILE             offline: write the card's output as a 16-bit stereo
                         44,100 Hz WAV file
  --video FILE           offline: encode the whole run with FFmpeg; FILE's
                         extension picks the codecs: .mp4 and .mov H.264 and
                         AAC (index first, for streaming), .mkv H.264 and AAC,
                         .webm VP9 and Opus, .gif the palette pictures
                         themselves (at most 50 a second, no sound). Y'CbCr
                         is BT.709 (matrix, primaries and transfer), limited
                         range, tagged so in the stream
  --video-format NAME    the container where FILE cannot say it (a pipe):
                         mp4, mov, mkv, webm or gif
  --video-size WxH       the video's size (default 1600x1200: 5x6 pixels for
                         each pixel, 4:3; at most 5760x4320); other sizes are
                         scaled sharp
  --video-fps 70.086|60  the display's own rate (default) or 60, the pictures
                         resampled by their times
  --video-chroma 420|444 colour at half resolution (default; every player) or
                         full: H.264 High 4:4:4 or VP9 profile 1, which ffmpeg,
                         mpv and VLC play, browsers and phones mostly not
  --video-quality high|lossless
                         lossless keeps every pixel exact, as R'G'B': H.264
                         High 4:4:4 Predictive in .mp4 and .mov, FFV1 and
                         FLAC in .mkv, VP9 in .webm; for archives and editing
                         (ffmpeg, mpv and VLC play it)
  --from SECONDS         --video, --wav and --frames start at this machine
                         time (the machine still runs from the start)
  --to SECONDS           ... and end at this one, where the run ends
  --card-trace FILE      offline: write every register write of the card's
                         interrupt handler as a line TICK VOICE REG VALUE
  --export-mod FILE      write the song as a four-channel module (M.K.) with
                         the synthesized instruments as its samples, and exit
  --song-wav FILE        write the song alone (the card and the player, no
                         pictures) as a WAV file, as fast as the machine
                         allows, and exit
  --seconds N            the length of --song-wav (default: the song's first
                         pass up to where it loops, about 106 s)
  --no-card              the machine has no sound card
  --card-port PORT       the card's base port (default 0x220; the intro finds
                         it at 0x210 to 0x260)
  --free-memory BYTES    free DOS memory at start (default 600000)
  --window-scale N       window of 320N x 240N pixels (default: the largest
                         that fits the desktop)
  --scaling sharp|nearest
                         sharp: nearest-neighbour to the next whole multiple,
                         then smooth to the window (default); nearest: blocky
  --aspect 4:3|square    4:3 as on a monitor of the time (default), or square
                         pixels (320N x 200N)
  --fullscreen           start in desktop fullscreen

Exit status: 0 after a normal end or Esc, 1 when the intro ran out of memory,
2 for a usage error, 3 when no window can be opened, 4 when an output file
cannot be written, 130 or 143 when an offline run was interrupted.
)";
}

}  // namespace ironbars::host
