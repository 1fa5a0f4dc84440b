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

}  // namespace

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
           return "--video-size needs WIDTHxHEIGHT, even numbers from 16 to 8192, such as 2880x2160, not '" + v + "'";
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
         else if (v == "crt")
           o.scaling = Scaling::kCrt;
         else
           return "--scaling is 'sharp', 'nearest' or 'crt', not '" + v + "'";
         return "";
       }},
      {"--renderer",
       [&](const std::string& v) -> std::string {
         if (v == "gl")
           o.renderer = Renderer::kGl;
         else if (v == "sdl")
           o.renderer = Renderer::kSdl;
         else
           return "--renderer is 'gl' or 'sdl', not '" + v + "'";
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
      {"--loop", [&] { o.loop = true; }},
      {"--verbose", [&] { o.verbose = true; }},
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
it too. The player's keys never reach the intro:
  Space        pause and resume       R or 1   the start of the opening
  2, 3         the model scene, the closing scene
  Left, Right  back or on 5 seconds   M        mute
  9, 0         volume down, up (the volume keys too)
  Tab          machine time, scene, timeline phase and frame rate
  Q, Ctrl+Q    quit (through the intro's end, with its exit text)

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
  --video FILE           offline: encode the whole run with FFmpeg (H.264 and
                         AAC in MP4, or the container FILE's extension names)
  --video-size WxH       the video's size (default 1600x1200: 5x6 pixels for
                         each pixel, 4:3); other sizes are scaled sharp
  --video-fps 70.086|60  the display's own rate (default) or 60, the pictures
                         resampled by their times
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
  --scaling sharp|nearest|crt
                         sharp: nearest-neighbour to the next whole multiple,
                         then smooth to the window (default); nearest: blocky;
                         crt: sharp with scanlines and a shadow mask (OpenGL)
  --renderer gl|sdl      gl: OpenGL 2.1 or ES 2.0, or the SDL renderer where
                         no GL context can be made (default); sdl: always the
                         SDL renderer
  --loop                 start again when the presentation ends (Q, closing
                         the window or Ctrl+C end the program)
  --verbose              let the audio and display libraries print their own
                         messages too
  --aspect 4:3|square    4:3 as on a monitor of the time (default), or square
                         pixels (320N x 200N)
  --fullscreen           start in desktop fullscreen

Exit status: 0 after a normal end or Esc, 1 when the intro ran out of memory,
2 for a usage error, 3 when no window can be opened, 4 when an output file
cannot be written, 130 or 143 when an offline run was interrupted.
)";
}

}  // namespace ironbars::host
