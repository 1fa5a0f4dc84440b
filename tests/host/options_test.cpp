/*
 * Pins down how ParseCommandLine turns words into Options: the defaults, the forms a value may
 * take, the ranges and the wording of refusals. A parse that succeeds fills `options`; a refused
 * one leaves it empty and puts a one-line reason in `error`. Table rows run through two
 * parameterised fixtures, GoodOptions with a predicate on the result and BadOptions with a piece
 * of the expected message. One test walks OptionTable itself, so an output option added there is
 * tested without a new row.
 */
#include "host/options.h"

#include <gtest/gtest.h>

#include "host/option_table.h"

namespace ironbars::host {
namespace {

// No arguments at all is a valid command line. The empty command tail is what stands for the music
// being on, since a `nomusic` word would show up there.
TEST(Options, DefaultsRunLiveWithTheMusicOn) {
  const auto parsed = ParseCommandLine({});
  ASSERT_TRUE(parsed.options);
  EXPECT_FALSE(parsed.options->offline);
  EXPECT_EQ(parsed.options->CommandTail(), "");
  EXPECT_EQ(parsed.options->freeMemoryBytes, 600'000u);
  EXPECT_EQ(parsed.options->scaling, Scaling::kSharp);
  EXPECT_EQ(parsed.options->aspect, Aspect::kFourThirds);
}

TEST(Options, WordsAndEverythingAfterADoubleDashFormTheCommandTail) {
  // `nomusic` joins the tail although it comes before the `--`. The `--` itself is dropped, and
  // the `--frames` after it is only a word, so framesDir stays unset and `x` is not taken as its
  // value.
  const auto parsed = ParseCommandLine({"nomusic", "--offline", "--", "--frames", "x"});
  ASSERT_TRUE(parsed.options);
  EXPECT_TRUE(parsed.options->offline);
  EXPECT_FALSE(parsed.options->framesDir);
  // The tail opens with a blank and has one between words, as a DOS command tail does. That
  // leading blank counts towards the length limit tested further down.
  EXPECT_EQ(parsed.options->CommandTail(), " nomusic --frames x");
}

TEST(Options, ValuesComeAsTheNextWordOrAfterAnEqualsSign) {
  // Both ways of giving a value are mixed with switches that take none, so an option that took one
  // word too many or too few would upset those after it.
  const auto parsed = ParseCommandLine({"--frames=out", "--esc-at", "2.5", "--free-memory=400000", "--window-scale",
                                        "3", "--scaling=nearest", "--aspect", "square", "--fullscreen", "--no-card"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  const Options& o = *parsed.options;
  EXPECT_EQ(o.framesDir, "out");
  EXPECT_TRUE(o.offline) << "--frames implies --offline";
  // 2.5 has an exact binary form, so doubles can be compared for equality here; the other times in
  // these tests that are compared this way, such as 0.5 and 3600, have one too.
  EXPECT_EQ(o.escAtSeconds, 2.5);
  EXPECT_EQ(o.freeMemoryBytes, 400'000u);
  EXPECT_EQ(o.windowScale, 3);
  EXPECT_EQ(o.scaling, Scaling::kNearest);
  EXPECT_EQ(o.aspect, Aspect::kSquare);
  EXPECT_TRUE(o.fullscreen);
  EXPECT_TRUE(o.noCard);
}

// A command line that parses, and what it must set.
struct GoodCase {
  // Becomes part of the test's name through the generator at the end of the table, so it must be
  // unique there and made of letters, digits and underscores only.
  const char* name;
  std::vector<std::string> args;
  // A plain function pointer: the lambdas in the table convert to it only as long as they capture
  // nothing.
  bool (*holds)(const Options&);
};

// Has no state of its own; it ties the test body below to the rows instantiated for it.
class GoodOptions : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodOptions, SetWhatTheySay) {
  const auto parsed = ParseCommandLine(GetParam().args);
  // Has to stop the test on a refusal, because the next line dereferences `options`, which is then
  // empty.
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_TRUE(GetParam().holds(*parsed.options));
}

// Each predicate looks only at what its row is about. Where a setting is given twice the last one
// wins: the rows for the native rate set 60 first, so that their result cannot be just an
// untouched default. A card port is read as hexadecimal with or without a mark, so 210 means
// 0x210, which is 528 and not two hundred and ten. The bounds 16, 4320, 3600 and 620544 are
// themselves allowed; the tables of refusals hold values just outside several of these ranges.
INSTANTIATE_TEST_SUITE_P(
    Cases, GoodOptions,
    ::testing::Values(
        GoodCase{"ShortHelp", {"-h"}, [](const Options& o) { return o.help && o.words.empty(); }},
        GoodCase{"ExitHoldDefault", {}, [](const Options& o) { return o.exitHoldSeconds == 5.0; }},
        GoodCase{"ExitHoldNone", {"--exit-hold", "0"}, [](const Options& o) { return o.exitHoldSeconds == 0.0; }},
        GoodCase{"ExitHoldLongest",
                 {"--exit-hold=3600"},
                 [](const Options& o) { return o.exitHoldSeconds == 3600.0 && !o.offline; }},
        GoodCase{"QuestionMarkHelp", {"-?"}, [](const Options& o) { return o.help && o.words.empty(); }},
        GoodCase{"ShortVersion", {"-V"}, [](const Options& o) { return o.version && o.words.empty(); }},
        GoodCase{"DashWordsAfterDoubleDashGoToTheIntro",
                 {"--offline", "--", "-v", "--help", "-h"},
                 [](const Options& o) { return !o.help && o.CommandTail() == " -v --help -h"; }},
        GoodCase{"AValueMayStartWithADash", {"--frames", "-x"}, [](const Options& o) { return o.framesDir == "-x"; }},
        GoodCase{"VideoSize",
                 {"--video-size", "640x480"},
                 [](const Options& o) { return o.videoWidth == 640 && o.videoHeight == 480; }},
        GoodCase{"VideoSizeAtItsBounds",
                 {"--video-size=16x4320"},
                 [](const Options& o) { return o.videoWidth == 16 && o.videoHeight == 4320; }},
        GoodCase{"VideoFpsNative",
                 {"--video-fps", "60", "--video-fps", "native"},
                 [](const Options& o) { return o.videoNative; }},
        GoodCase{"VideoFpsNativeByItsRate",
                 {"--video-fps", "60", "--video-fps", "70.086"},
                 [](const Options& o) { return o.videoNative; }},
        GoodCase{"VideoFpsSixty", {"--video-fps", "60"}, [](const Options& o) { return !o.videoNative; }},
        GoodCase{"CardPortWithPrefix", {"--card-port", "0x240"}, [](const Options& o) { return o.cardPort == 0x240; }},
        GoodCase{
            "CardPortWithUpperPrefix", {"--card-port", "0X3F0"}, [](const Options& o) { return o.cardPort == 0x3F0; }},
        GoodCase{"CardPortWithSuffix", {"--card-port", "260h"}, [](const Options& o) { return o.cardPort == 0x260; }},
        GoodCase{
            "CardPortWithUpperSuffix", {"--card-port", "100H"}, [](const Options& o) { return o.cardPort == 0x100; }},
        GoodCase{
            "CardPortAsUltrasndWritesIt", {"--card-port=210"}, [](const Options& o) { return o.cardPort == 0x210; }},
        GoodCase{"FreeMemoryAtItsMost",
                 {"--free-memory", "620544"},
                 [](const Options& o) { return o.freeMemoryBytes == 620'544u; }},
        GoodCase{"SongWavWithSeconds",
                 {"--song-wav", "s.wav", "--seconds", "0.5"},
                 [](const Options& o) { return o.songWavFile == "s.wav" && o.songSeconds == 0.5; }},
        GoodCase{"ASettingGivenAgainTakesTheLastValue",
                 {"--esc-at", "9", "--free-memory", "1", "--esc-at=2", "--free-memory", "400000"},
                 [](const Options& o) { return o.escAtSeconds == 2.0 && o.freeMemoryBytes == 400'000u; }},
        GoodCase{"TheOptionsGivenAreListedOnceEachByTheirLongNames",
                 {"-h", "--no-card", "--esc-at", "1", "--no-card", "--card-trace=t.txt", "--help"},
                 [](const Options& o) {
                   // `-h` and `--help` are one option, listed by its long name at the place where
                   // it first came. The second `--no-card` adds nothing, and `--card-trace=t.txt`
                   // is listed without its value.
                   return o.given == std::vector<std::string_view>{"--help", "--no-card", "--esc-at", "--card-trace"};
                 }},
        GoodCase{"TheSilentMachineStillWritesItsTrace",
                 {"--no-card", "--card-trace", "t.txt"},
                 [](const Options& o) { return o.noCard && o.cardTraceFile == "t.txt"; }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Rows carry no name, so the test framework numbers them by position: a row put in the middle
// renumbers those after it.
struct BadCase {
  std::vector<std::string> args;
  // A piece of the message, not the whole of it; a row quotes as much as it wants to pin down.
  std::string error;
};

// Instantiated more than once, under different prefixes, which keep the test names apart.
class BadOptions : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadOptions, AreRejectedWithAOneLineReason) {
  const auto parsed = ParseCommandLine(GetParam().args);
  EXPECT_FALSE(parsed.options);
  EXPECT_NE(parsed.error.find(GetParam().error), std::string::npos) << parsed.error;
  // Matters for the rows whose argument contains a newline: the echo has to show it as \x0A, or
  // the reason would break into two lines.
  EXPECT_EQ(parsed.error.find('\n'), std::string::npos);
}

// Several rows sit one step past a limit: 620545 bytes, 3600.5 seconds, and 5762 or 4322 where
// sizes must be even. The word of 126 letters is refused because the blank in front of it makes
// the tail 127 characters, one more than fits. `1e3` is refused although C's own number parsing
// would take it, since a time is written in plain digits. A switch such as `--offline` refuses any
// value, even `yes`.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadOptions,
    ::testing::Values(
        BadCase{{"--bogus"}, "unknown option '--bogus'"}, BadCase{{"--frames"}, "--frames needs a value"},
        BadCase{{"--esc-at", "-1"}, "--esc-at needs a time"}, BadCase{{"--esc-at", "1e3"}, "--esc-at needs a time"},
        BadCase{{"--esc-at", "soon"}, "--esc-at needs a time"},
        BadCase{{"--free-memory", "620545"}, "from 0 to 620544"},
        BadCase{{"--free-memory", "12k"}, "--free-memory needs"}, BadCase{{"--window-scale", "0"}, "from 1 to 16"},
        BadCase{{"--scaling", "bilinear"}, "'sharp', 'nearest' or 'crt'"},
        BadCase{{"--aspect", "16:9"}, "'4:3' or 'square'"}, BadCase{{"--offline=yes"}, "--offline takes no value"},
        BadCase{{std::string(126, 'w')}, "at most 126 fit"}, BadCase{{"--video-size", "5762x4320"}, "up to 5760x4320"},
        BadCase{{"--video-size", "5760x4322"}, "up to 5760x4320"},
        BadCase{{"--video-size", "8192x8192"}, "up to 5760x4320"},
        BadCase{{"--video-size", "+16x16"}, "--video-size needs"},
        BadCase{{"--video-format", "matroska"}, "goes with --video"},
        BadCase{{"--quiet=yes"}, "--quiet takes no value"}, BadCase{{"--vid\neo"}, "unknown option '--vid\\x0Aeo'"},
        BadCase{{"--esc-at", "1\n2"}, "not '1\\x0A2'"}, BadCase{{"--exit-hold", "-1"}, "--exit-hold needs a time"},
        BadCase{{"--exit-hold", "3600.5"}, "from 0 to 3600"}, BadCase{{"--exit-hold"}, "--exit-hold needs a value"},
        // Without the card there is no sound to record.
        BadCase{{"--wav", "a.wav", "--no-card"}, "--wav records the sound card: it cannot go with --no-card"},
        BadCase{{"--no-card", "--wav=-", "--esc-at", "1"}, "--wav records the sound card"}));

// An output names one place: a second one of the same option would silently
// replace the first, whichever way each is written.
TEST(Options, EveryOutputIsGivenOnlyOnce) {
  // Counts the options the loop really tested, for the check after it.
  int outputs = 0;
  for (const OptionSpec& option : OptionTable()) {
    // An option is an output if its value names a file or a directory; settings and switches may
    // be repeated, as the rows above show.
    if (option.kind != ValueKind::kFile && option.kind != ValueKind::kDirectory) continue;
    ++outputs;
    const std::string name(option.name);
    // Three spellings of a repeat: both values as the next word, the first after an equals sign,
    // and the second after one with another option in between. The middle one gives `a` both
    // times, so even the same value again is refused.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{name, "a", name, "b"}, std::vector<std::string>{name + "=a", name, "a"},
          std::vector<std::string>{name, "a", "--quiet", name + "=b"}}) {
      const auto parsed = ParseCommandLine(args);
      EXPECT_FALSE(parsed.options) << name;
      // Compares the whole message, so nothing may come before or after these words.
      EXPECT_EQ(parsed.error, name + " can be given only once");
    }
  }
  // Without this the test would also pass if no option matched the filter. A new output option
  // needs the number raised and its name added to the text.
  EXPECT_EQ(outputs, 7) << "--frames, --export-assets, --wav, --video, --card-trace, --export-mod, --song-wav";
}

// What a refusal echoes of the command line is cut to a length a terminal
// shows, never inside a UTF-8 character, and stays one line.
TEST(Options, AnEchoedWordOrValueIsCut) {
  // Far longer than a terminal line, so an echo that was not cut would be plain from the length
  // check at the end.
  const std::string huge(100'000, 'x');
  // What is left of `huge` in a message: its first 60 characters and three dots.
  const std::string cut = std::string(60, 'x') + "...";
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // The limit is 60 bytes of what was typed. `--` and 58 letters make 60. After 59 zeros the
  // two-byte character would end at byte 61, so it is dropped whole and 59 bytes stay. After 59
  // ones the newline is byte 60 and stays, though its escape \x0A makes the echo longer than 60.
  // Exactly 60 nines are not cut, so no dots follow. In the second row the `=1` is not part of the
  // echoed name.
  for (const Case& c : {
           Case{{"--" + huge}, "unknown option '--" + std::string(58, 'x') + "...' (see --help)"},
           Case{{"--" + huge + "=1"}, "unknown option '--" + std::string(58, 'x') + "...' (see --help)"},
           Case{{"--esc-at", huge}, "--esc-at needs a time in seconds such as 2.5, not '" + cut + "'"},
           Case{{"--scaling=" + huge}, "--scaling is 'sharp', 'nearest' or 'crt', not '" + cut + "'"},
           Case{{"--video-size", huge}, "such as 2880x2160, not '" + cut + "'"},
           Case{{"--card-port", std::string(59, '0') + "\xC3\xA9"}, "not '" + std::string(59, '0') + "...'"},
           Case{{"--window-scale", std::string(59, '1') + "\n2"}, "not '" + std::string(59, '1') + "\\x0A...'"},
           Case{{"--free-memory", std::string(60, '9')}, "not '" + std::string(60, '9') + "'"},
       }) {
    const auto parsed = ParseCommandLine(c.args);
    ASSERT_FALSE(parsed.options);
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
    // Bounds the message as a whole, the fixed wording and any hint included, in bytes.
    EXPECT_LT(parsed.error.size(), 200u);
  }
}

TEST(Options, TheOutputsTakeStandardOutputAndTheirOwnSwitches) {
  // `--offline` is not among the arguments, yet it must come out set, as an output asked for
  // implies it. The size is the largest allowed in both directions; one step more in either is
  // refused in the table above.
  const auto parsed = ParseCommandLine({"--video", "-", "--video-format", "matroska", "--video-size", "5760x4320",
                                        "--card-trace", "-", "--quiet", "--verbose"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  const Options& o = *parsed.options;
  EXPECT_EQ(o.videoFile, "-");
  EXPECT_EQ(o.cardTraceFile, "-");
  EXPECT_EQ(o.videoFormat, "matroska");
  EXPECT_EQ(o.videoWidth, 5760);
  EXPECT_EQ(o.videoHeight, 4320);
  EXPECT_TRUE(o.quiet);
  EXPECT_TRUE(o.verbose);
  EXPECT_TRUE(o.offline);
  EXPECT_EQ(o.CommandTail(), "") << "a lone - after an option is its value, not a word";
}

// A word that starts with "-" and is no option is refused, naming the option
// it most likely meant, or else where to look.
INSTANTIATE_TEST_SUITE_P(
    Unknown, BadOptions,
    ::testing::Values(BadCase{{"--vidoe", "x"}, "unknown option '--vidoe'; did you mean --video?"},
                      BadCase{{"--vidoe=x.mp4"}, "unknown option '--vidoe'; did you mean --video?"},
                      BadCase{{"--video-fsp", "60"}, "did you mean --video-fps?"},
                      BadCase{{"--fulscreen"}, "did you mean --fullscreen?"},
                      BadCase{{"--no-crad"}, "did you mean --no-card?"}, BadCase{{"--vers"}, "did you mean --version?"},
                      BadCase{{"-help"}, "unknown option '-help'; did you mean --help?"},
                      BadCase{{"-v"}, "unknown option '-v'; did you mean -V?"}, BadCase{{"-H"}, "did you mean -h?"},
                      BadCase{{"--vid"}, "unknown option '--vid' (see --help)"},
                      BadCase{{"--bogus"}, "unknown option '--bogus' (see --help)"},
                      BadCase{{"-x"},
                              "unknown option '-x' (see --help; a word for the intro that starts with - "
                              "goes after a lone --)"},
                      BadCase{{"-"}, "unknown option '-'"}, BadCase{{"nomusic", "-5"}, "unknown option '-5'"},
                      BadCase{{"--help=yes"}, "--help takes no value"}));

// Values are taken exactly as written: no blank, no sign, nothing after.
INSTANTIATE_TEST_SUITE_P(
    StrictValues, BadOptions,
    ::testing::Values(
        BadCase{{"--video-size", "+640x+480"}, "--video-size needs WIDTHxHEIGHT"},
        BadCase{{"--video-size", " 1600x1200"}, "not ' 1600x1200'"},
        BadCase{{"--video-size", "1600x1200 "}, "--video-size needs"},
        BadCase{{"--video-size", "1600X1200"}, "--video-size needs"},
        BadCase{{"--video-size", "1600x1200x2"}, "--video-size needs"},
        BadCase{{"--video-size", "-640x480"}, "--video-size needs"},
        BadCase{{"--video-size", "x1200"}, "--video-size needs"},
        BadCase{{"--video-size", "1601x1200"}, "even numbers from 16 up to 5760x4320"},
        BadCase{{"--video-size", "14x16"}, "--video-size needs"},
        BadCase{{"--video-size", "16x8194"}, "--video-size needs"},
        BadCase{{"--card-port", " 0x220"}, "--card-port needs a port such as 0x240"},
        BadCase{{"--card-port", "0x220 "}, "--card-port needs"}, BadCase{{"--card-port", "+220"}, "--card-port needs"},
        BadCase{{"--card-port", "0x220h"}, "--card-port needs"}, BadCase{{"--card-port", "0x"}, "--card-port needs"},
        BadCase{{"--card-port", "h"}, "--card-port needs"}, BadCase{{"--card-port", "0x225"}, "a multiple of 0x10"},
        BadCase{{"--card-port", "0xF0"}, "0x100 to 0x3F0"}, BadCase{{"--card-port", "400h"}, "0x100 to 0x3F0"},
        BadCase{{"--video-fps", "30"}, "--video-fps is 'native', '70.086' or '60', not '30'"},
        BadCase{{"--video-fps", "Native"}, "'native', '70.086' or '60'"},
        BadCase{{"--window-scale", "+3"}, "from 1 to 16"}, BadCase{{"--window-scale", "17"}, "from 1 to 16"},
        BadCase{{"--free-memory", " 1000"}, "--free-memory needs"},
        BadCase{{"--free-memory", "+1000"}, "--free-memory needs"},
        BadCase{{"--seconds", "5"}, "--seconds goes with --song-wav"}));

}  // namespace
}  // namespace ironbars::host
