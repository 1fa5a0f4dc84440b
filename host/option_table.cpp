/*
 * Holds the program's options as one constant table, where each entry pairs an option's names and
 * help text with the handler that checks its value and stores it in Options. FindOption maps a
 * typed name to its entry, and the entry's handler then returns an empty string, or an error
 * message with Options left as it was. The handlers are instances of the templates SetFlag,
 * Choose, StoreName and StoreSeconds, or lambdas for options with rules of their own. Nothing here
 * compares one option with another, so handlers can run in any order.
 */
#include "host/option_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>

#include "host/options.h"
#include "host/shown_text.h"
#include "host/video_formats.h"
#include "host/video_size.h"
#include "platform/pc.h"

namespace ironbars::host {

namespace {

// The error message is built from this constant, but the help text of --window-scale spells the 16
// out, so a change has to touch both.
constexpr int kMaxWindowScale = 16;
// One day. --from and --to use this limit as well as --esc-at, so a change moves all three.
constexpr double kMaxEscAtSeconds = 86'400.0;
// Limit of --seconds, itself allowed. The option's help text and its error message both spell 3600
// out and do not follow this constant.
constexpr double kMaxSongSeconds = 3'600.0;
constexpr int kMaxExitHoldSeconds = 3'600;  // as --exit-hold's help says
// Both ends of the port range are allowed values. The help and the error message of --card-port
// repeat them as text.
constexpr uint16_t kMinCardPort = 0x100;
constexpr uint16_t kMaxCardPort = 0x3F0;

// Digits in `base` only: no sign, no blank, no prefix, nothing after them.
template <typename T>
std::optional<T> ParseDigits(std::string_view text, int base = 10) {
  T value{};
  const char* end = text.data() + text.size();
  // std::from_chars takes a minus for signed types, so without this test "-0" would pass as 0
  // where T is int. An empty text is refused here too, so an option with an empty value never
  // counts as zero.
  if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
  // The error code catches a number too large for T, such as 4294967296 for uint32_t. The pointer
  // catches leftovers: "12x" stops at the x, short of the end.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// The character test comes first because std::from_chars also reads a minus sign and words such as
// "inf" and "nan". With it no result can be negative, which is why callers test only the upper
// limit, or zero where zero is refused. "2.5", ".5" and "5." pass; "1e3" and "-1" do not.
std::optional<double> ParseSeconds(std::string_view text) {
  // Plain decimal notation only: digits, an optional point and fraction.
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos) return std::nullopt;
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  // The character test lets several points through, so "1.2.3" is caught here: parsing stops at
  // the second point, before the end. A lone "." has no digits and fails by its error code.
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// A port in hexadecimal as DOS users write it: 0x240, 240h, or 240 as the
// card's ULTRASND variable gives it; 0x100 to 0x3F0, a multiple of 0x10.
std::optional<uint16_t> ParseCardPort(std::string_view text) {
  // At most one of the two markings is taken off. "0x240h" loses its prefix, keeps the h and is
  // refused by ParseDigits.
  std::string_view digits = text;
  if (digits.starts_with("0x") || digits.starts_with("0X")) {
    digits.remove_prefix(2);
  } else if (digits.ends_with('h') || digits.ends_with('H')) {
    digits.remove_suffix(1);
  }
  // The prefix has to be gone by now: std::from_chars in base 16 reads "0x240" as 0 and stops at
  // the x. The digits are hexadecimal even when unmarked, so "240" gives 0x240, which is 576.
  // "245" fails the low-digit test, since 0x245 & 0x0F is 5, and "10000" does not fit uint16_t.
  const auto port = ParseDigits<uint16_t>(digits, 16);
  if (!port || *port < kMinCardPort || *port > kMaxCardPort || (*port & 0x0F) != 0) return std::nullopt;
  return port;
}

// The words of a list such as "-h -?" or "sharp nearest".
std::vector<std::string_view> Words(std::string_view list) {
  // The views point into the characters of `list` and copy nothing, so they last only as long as
  // that text does. The table's lists are string literals, which live as long as the program.
  std::vector<std::string_view> words;
  while (!list.empty()) {
    const std::string_view word = list.substr(0, list.find(' '));
    words.push_back(word);
    // Takes off the word and the blank after it. For "-h -?" the first round removes 3 characters;
    // the last word has no blank behind it, so size + 1 would be 3 with only 2 left, and std::min
    // keeps the removal in range. Words must be parted by exactly one blank, as a second one would
    // yield an empty word.
    list.remove_prefix(std::min(list.size(), word.size() + 1));
  }
  return words;
}

// The field is a template argument, so each flag gets a plain function with the signature the
// table's handlers share. A flag can only be switched on; giving it twice changes nothing.
template <bool Options::*kField>
std::string SetFlag(const OptionSpec&, Options& o, const std::string&) {
  o.*kField = true;
  return "";
}

// One of the words of the entry's choices, each storing the value in the
// same place of kValues: "--scaling is 'sharp' or 'nearest', not 'x'".
template <auto kField, auto... kValues>
std::string Choose(const OptionSpec& option, Options& o, const std::string& v) {
  const std::vector<std::string_view> words = Words(option.choices);
  // Words and values are paired by position alone, so the order of an entry's choices must match
  // the order of its template arguments. For --video-fps, "native 70.086 60" meets true, true,
  // false: "70.086" is word 1 and stores true, "60" is word 2 and stores false.
  constexpr std::array values{kValues...};
  for (size_t i = 0; i < words.size() && i < values.size(); ++i) {
    if (words[i] == v) {
      o.*kField = values[i];
      return "";
    }
  }
  // Reached only when no word matched exactly, upper and lower case told apart. The loop puts " or
  // " before the last word and a comma before those between: three words come out as 'sharp',
  // 'nearest' or 'crt'.
  std::string error(option.name);
  error += " is ";
  for (size_t i = 0; i < words.size(); ++i) {
    error += i == 0 ? "'" : i + 1 == words.size() ? " or '" : ", '";
    error += words[i];
    error += '\'';
  }
  return error + ", not '" + Shown(v) + "'";
}

// A file or directory name; kOffline for what only an offline run writes.
template <std::optional<std::string> Options::*kField, bool kOffline = false>
std::string StoreName(const OptionSpec& option, Options& o, const std::string& v) {
  // Only an empty name is refused here; whether the file or directory can be written is not looked
  // at. "-" is stored like any other name.
  if (v.empty()) {
    return std::string(option.name) +
           (option.kind == ValueKind::kDirectory ? " needs a directory" : " needs a file name");
  }
  o.*kField = v;
  // Asking for such an output selects the offline run by itself, so --wav works without --offline.
  // --export-mod, --export-assets and --song-wav leave kOffline false and do not touch the flag.
  if (kOffline) o.offline = true;
  return "";
}

// A duration in whole or decimal seconds, from 0 to kMaxSeconds.
template <double Options::*kField, int kMaxSeconds>
std::string StoreSeconds(const OptionSpec& option, Options& o, const std::string& v) {
  // Zero is accepted, as is the limit itself. For --exit-hold zero means no hold: RunOffline idles
  // after the program only for a value above 0.
  const auto s = ParseSeconds(v);
  if (!s || *s > kMaxSeconds) {
    return std::string(option.name) + " needs a time in seconds from 0 to " + std::to_string(kMaxSeconds) + ", not '" +
           v + "'";
  }
  o.*kField = *s;
  return "";
}

// The stated size must follow the entries when one is added or removed: too small does not
// compile, too large leaves blank entries at the end. Where an entry has a choices list and uses
// Choose, that list is what gets matched; the lambdas further down do their own checks and do not
// read it, so list and lambda have to be changed together.
constexpr std::array<OptionSpec, 31> kOptions{{
    {"--help", "-h -?", "", ValueKind::kNone, "", "show this help and exit", "", SetFlag<&Options::help>},
    {"--version", "-V", "", ValueKind::kNone, "", "show the version and exit", "", SetFlag<&Options::version>},
    {"--offline", "", "", ValueKind::kNone, "",
     "run on a virtual clock, without window or audio, as fast as the machine allows",
     "The run is deterministic: the same options give the same pictures and sound.", SetFlag<&Options::offline>},
    {"--frames", "", "DIR", ValueKind::kDirectory, "",
     "offline: write every 320x200 picture shown (mode 13h only, not the text screens) as an indexed PNG "
     "`DIR/frame-000000.png`, ... (the frames an earlier run left in DIR go with the first frame written)",
     "Each is 8-bit indexed, 320x200; its PLTE chunk is the DAC palette, each 6-bit value v stored as "
     "v << 2 | v >> 4.",
     StoreName<&Options::framesDir, true>},
    {"--export-assets", "", "DIR", ValueKind::kDirectory, "",
     "write the built-in pictures as indexed PNG files (`lettering.png`, `model-texture.png`, `logo.png`) into DIR "
     "and exit",
     "`lettering.png` is the opening scene's 256x256 lettering texture through the start-up palette, "
     "`model-texture.png` the model scene's 256x256 texture through its palette, `logo.png` the closing logo "
     "through the closing greys.",
     StoreName<&Options::exportAssetsDir>},
    {"--esc-at", "", "SECONDS", ValueKind::kWord, "", "press Esc at this machine time (and keep it held)", "",
     [](const OptionSpec&, Options& o, const std::string& v) -> std::string {
       const auto s = ParseSeconds(v);
       if (!s || *s > kMaxEscAtSeconds) return "--esc-at needs a time in seconds such as 2.5, not '" + Shown(v) + "'";
       o.escAtSeconds = *s;
       return "";
     }},
    {"--exit-hold", "", "SECONDS", ValueKind::kWord, "",
     "after the intro's end, keep its exit text on show at the DOS prompt this long, from 0 to 3600 seconds, in "
     "the window (a key ends it sooner) and in `--video` (default 5; 0: end with the program)",
     "Other offline runs do not hold: they show no text screen.",
     StoreSeconds<&Options::exitHoldSeconds, kMaxExitHoldSeconds>},
    {"--wav", "", "FILE", ValueKind::kFile, "",
     "offline: write the card's output as a 16-bit stereo 44,100 Hz WAV file",
     "The sound of the whole run, in step with machine time.", StoreName<&Options::wavFile, true>},
    {"--video", "", "FILE", ValueKind::kFile, "",
     "offline: encode the whole run with FFmpeg; FILE's extension names the container: `.mp4`, `.mov` and `.mkv` "
     "(H.264 and AAC), `.webm` (VP9 and Opus), `.gif` (the palette pictures exactly, no sound)",
     "A run ended by Ctrl+C still leaves a playable file, once its clip has a picture; a second signal while it is "
     "being finished gives that up: the run ends at once, and a regular file is then whole or absent.",
     StoreName<&Options::videoFile, true>},
    {"--video-size", "", "WxH", ValueKind::kWord, "",
     "the video's size, even numbers from 16 up to 5760x4320 (default `1600x1200`: 5x6 pixels for each pixel, "
     "4:3); other sizes are scaled sharp",
     "Sharp is nearest-neighbour to the next whole multiple, then linear, for example for `2880x2160`.",
     [](const OptionSpec&, Options& o, const std::string& v) -> std::string {
       const auto size = ParseVideoSize(v);
       if (!size)
         return "--video-size needs WIDTHxHEIGHT, even numbers from 16 up to 5760x4320, such as 2880x2160, not '" +
                Shown(v) + "'";
       // Width and height are stored together, after the whole text has parsed, so a refused size
       // leaves both former values standing.
       o.videoWidth = size->first;
       o.videoHeight = size->second;
       return "";
     }},
    {"--video-fps", "", "native|60", ValueKind::kWord, "native 70.086 60",
     "`native` (or `70.086`), the display's own rate (default), or `60`, the pictures resampled by their times", "",
     Choose<&Options::videoNative, true, true, false>},
    {"--video-format", "", "NAME", ValueKind::kWord, "mp4 mov mkv matroska webm gif",
     "the video's container where FILE's name does not say it (`-`, a pipe): `mp4`, `mov`, `mkv`, `webm` or `gif`",
     "Standard output and other streams default to Matroska, which streams; MP4 and MOV on a stream are written "
     "fragmented.",
     [](const OptionSpec&, Options& o, const std::string& v) -> std::string {
       if (!ContainerNamed(v)) return "--video-format is one of " + SupportedContainers() + ", not '" + Shown(v) + "'";
       // The word itself is stored, not the container it names. RunOffline asks the options for
       // the container later, when it also knows whether the output is a file or a stream.
       o.videoFormat = v;
       return "";
     }},
    {"--video-chroma", "", "420|444", ValueKind::kWord, "420 444",
     "the video's colour detail: `420` (default, every player) or `444`, full colour for each pixel (H.264 High "
     "4:4:4: FFmpeg, mpv and VLC play it; browsers mostly not)",
     "",
     [](const OptionSpec&, Options& o, const std::string& v) -> std::string {
       // The field is optional and stays unset unless the option is given, so "not given" and an
       // explicit 420 remain distinct. RunOffline falls back to 420 for an unset one.
       if (v == "420") {
         o.videoChroma = VideoChroma::k420;
       } else if (v == "444") {
         o.videoChroma = VideoChroma::k444;
       } else {
         return "--video-chroma is 420 or 444, not '" + Shown(v) + "'";
       }
       return "";
     }},
    {"--video-quality", "", "high|lossless", ValueKind::kWord, "high lossless",
     "`high` (default) or `lossless` for archives, every pixel exact (H.264 lossless in MP4 and MOV, FFV1 and FLAC "
     "in Matroska: FFmpeg, mpv and VLC play them)",
     "",
     [](const OptionSpec&, Options& o, const std::string& v) -> std::string {
       // Like the chroma, this stays unset without the option, and RunOffline then uses the high
       // quality.
       if (v == "high") {
         o.videoQuality = VideoQuality::kHigh;
       } else if (v == "lossless") {
         o.videoQuality = VideoQuality::kLossless;
       } else {
         return "--video-quality is 'high' or 'lossless', not '" + Shown(v) + "'";
       }
       return "";
     }},
    {"--from", "", "SECONDS", ValueKind::kWord, "",
     "record from this machine time on (`--video`, `--wav`, `--frames`); the machine still runs from the start",
     "An output that gets nothing of the run (SECONDS past its end) is refused, exit 4, and not written. The WAV "
     "and the frames end with the program (about 78.5 s into a whole run), the video after its `--exit-hold`.",
     [](const OptionSpec&, Options& o, const std::string& v) -> std::string {
       const auto s = ParseSeconds(v);
       if (!s || *s > kMaxEscAtSeconds)
         return "--from needs a machine time in seconds such as 60, not '" + Shown(v) + "'";
       // Stored without a look at --to, which may come before or after it on the command line.
       o.fromSeconds = *s;
       return "";
     }},
    {"--to", "", "SECONDS", ValueKind::kWord, "", "record up to this machine time, and end the run there", "",
     [](const OptionSpec&, Options& o, const std::string& v) -> std::string {
       const auto s = ParseSeconds(v);
       if (!s || *s > kMaxEscAtSeconds)
         return "--to needs a machine time in seconds such as 65, not '" + Shown(v) + "'";
       o.toSeconds = *s;
       return "";
     }},
    {"--card-trace", "", "FILE", ValueKind::kFile, "",
     "offline: write every register write of the card's interrupt handler as a line `TICK VOICE REG VALUE`",
     "`7 2 01 00C0` is handler call 7, voice 2, register 01h, value 00C0h; the voice is `-` for a global register.",
     StoreName<&Options::cardTraceFile, true>},
    {"--export-mod", "", "FILE", ValueKind::kFile, "",
     "write the song as a four-channel module (M.K.) with the synthesized instruments as its samples, and exit",
     "Its samples are the instruments exactly as the player plays them from card memory; trackers and "
     "`openmpt123` load it. The song proper is its first sub-song, the never-reached coda at positions 28-29 a "
     "second.",
     StoreName<&Options::exportModFile>},
    {"--song-wav", "", "FILE", ValueKind::kFile, "",
     "write the song alone (the card and the player, no pictures) as a 16-bit stereo 44,100 Hz WAV file, as fast "
     "as the machine allows, and exit",
     "", StoreName<&Options::songWavFile>},
    {"--seconds", "", "N", ValueKind::kWord, "",
     "the length of `--song-wav`, above 0 and at most 3600 (default: the song's first pass up to where it loops, "
     "106.3 s)",
     "",
     [](const OptionSpec&, Options& o, const std::string& v) -> std::string {
       const auto s = ParseSeconds(v);
       // Unlike the other times, zero is refused here: "0" and "0.0" parse well and fail this
       // test.
       if (!s || *s <= 0 || *s > kMaxSongSeconds)
         return "--seconds needs a length in seconds above 0 and at most 3600, such as 30, not '" + Shown(v) + "'";
       o.songSeconds = *s;
       return "";
     }},
    {"--no-card", "", "", ValueKind::kNone, "", "the machine has no sound card (no music)", "",
     SetFlag<&Options::noCard>},
    {"--card-port", "", "PORT", ValueKind::kWord, "",
     "the card's base port in hexadecimal, written `0x240`, `240h` or `240` (as the card's ULTRASND variable has "
     "it): 0x100 to 0x3F0, a multiple of 0x10 (default 0x220; the intro finds the card at 0x210 to 0x260)",
     "",
     [](const OptionSpec&, Options& o, const std::string& v) -> std::string {
       const auto port = ParseCardPort(v);
       if (!port)
         return "--card-port needs a port such as 0x240 (0x100 to 0x3F0, a multiple of 0x10), not '" + Shown(v) + "'";
       o.cardPort = *port;
       return "";
     }},
    {"--free-memory", "", "BYTES", ValueKind::kWord, "",
     "free DOS memory at start, 0 to 620544 (default 600000; 400000 shows the out-of-memory ending)", "",
     [](const OptionSpec&, Options& o, const std::string& v) -> std::string {
       // A count beyond 32 bits fails in ParseDigits and one beyond the machine's limit fails the
       // comparison; both get the same message. Zero is a valid count.
       const auto n = ParseDigits<uint32_t>(v);
       if (!n || *n > platform::Pc::kMaxFreeMemoryBytes)
         return "--free-memory needs a byte count from 0 to " + std::to_string(platform::Pc::kMaxFreeMemoryBytes) +
                ", not '" + Shown(v) + "'";
       o.freeMemoryBytes = *n;
       return "";
     }},
    {"--window-scale", "", "N", ValueKind::kWord, "",
     "a window of 320N x 240N pixels, N from 1 to 16 (default: the largest that fits the desktop)", "",
     [](const OptionSpec&, Options& o, const std::string& v) -> std::string {
       // Leading zeros do no harm: "02" is 2. The largest scale, 16, asks for 5120x3840 pixels at
       // the 4:3 aspect.
       const auto n = ParseDigits<int>(v);
       if (!n || *n < 1 || *n > kMaxWindowScale)
         return "--window-scale needs a whole number from 1 to " + std::to_string(kMaxWindowScale) + ", not '" +
                Shown(v) + "'";
       o.windowScale = *n;
       return "";
     }},
    {"--scaling", "", "sharp|nearest|crt", ValueKind::kWord, "sharp nearest crt",
     "`sharp`: nearest-neighbour to the next whole multiple, then smooth to the window (default); `nearest`: "
     "blocky pixels; `crt`: sharp with scanlines and a shadow mask (OpenGL)",
     "", Choose<&Options::scaling, Scaling::kSharp, Scaling::kNearest, Scaling::kCrt>},
    {"--renderer", "", "gl|sdl", ValueKind::kWord, "gl sdl",
     "`gl`: OpenGL 2.1 or ES 2.0, or the SDL renderer where no GL context can be made (default); `sdl`: always "
     "the SDL renderer",
     "", Choose<&Options::renderer, Renderer::kGl, Renderer::kSdl>},
    {"--loop", "", "", ValueKind::kNone, "",
     "live: start again when the presentation ends (Q, closing the window or Ctrl+C end the program)", "",
     SetFlag<&Options::loop>},
    {"--aspect", "", "4:3|square", ValueKind::kWord, "4:3 square",
     "`4:3` as on a monitor of the time (default), or `square` pixels (320N x 200N)", "",
     Choose<&Options::aspect, Aspect::kFourThirds, Aspect::kSquare>},
    {"--fullscreen", "", "", ValueKind::kNone, "", "start in desktop fullscreen", "", SetFlag<&Options::fullscreen>},
    {"--quiet", "", "", ValueKind::kNone, "", "no progress line and no summary of what was written", "",
     SetFlag<&Options::quiet>},
    {"--verbose", "", "", ValueKind::kNone, "", "show the libraries' own messages (FFmpeg's, ALSA's, SDL's)", "",
     SetFlag<&Options::verbose>},
}};

// Text for the documents only: the statuses themselves are returned elsewhere, so a new or changed
// one has to be entered here by hand. The last row follows from signal numbers: 128 + 1 for
// SIGHUP, 128 + 2 for SIGINT, 128 + 13 for SIGPIPE, 128 + 15 for SIGTERM.
constexpr std::array<ExitStatus, 7> kExitStatuses{{
    {"0", "after a normal end or Esc"},
    {"1", "when the intro ran out of memory"},
    {"2", "for a usage error"},
    {"3", "when no window can be opened"},
    {"4", "when an output cannot be written, or gets nothing of the run (`--from` past its end)"},
    {"5", "for an internal error"},
    {"128 + N",
     "when a run or an export was ended by signal N: 129 for SIGHUP, 130 for Ctrl+C, 143 for SIGTERM, "
     "141 when the reader of a pipe went away"},
}};

}  // namespace

// The span refers to the constant array, so it and pointers to its entries stay valid for the
// whole run.
std::span<const OptionSpec> OptionTable() { return kOptions; }

// Short names come first and the long one last: --help gives "-h", "-?", "--help". An entry with
// no short names gives just its long name, since Words returns nothing for an empty list.
std::vector<std::string_view> NamesOf(const OptionSpec& option) {
  std::vector<std::string_view> names = Words(option.shortNames);
  names.push_back(option.name);
  return names;
}

// Names must match in full, dashes included: "--vid" finds nothing, and "--video" is not mistaken
// for "--video-size". Text with a value attached, such as "--wav=a.wav", matches no entry either,
// so the caller passes the name alone. The result points into the table and must not be freed;
// null means no such option.
const OptionSpec* FindOption(std::string_view name) {
  for (const OptionSpec& option : kOptions) {
    for (std::string_view candidate : NamesOf(option)) {
      if (candidate == name) return &option;
    }
  }
  return nullptr;
}

std::span<const ExitStatus> ExitStatuses() { return kExitStatuses; }

}  // namespace ironbars::host
