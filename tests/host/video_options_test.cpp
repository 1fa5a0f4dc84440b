// The video's options and --from/--to, as the command line takes them.
#include <gtest/gtest.h>

#include "host/options.h"
#include "host/video_writer.h"

namespace ironbars::host {
namespace {

// The extension is matched without regard to case and taken from the file name, not from a dot in
// a directory: dir.v/A.MOV is MOV. A named format wins over the extension, so a.mp4 with matroska
// is Matroska, and a bare dash falls back to Matroska.
TEST(VideoOptions, TheExtensionOrTheFormatNameChoosesTheContainer) {
  struct Case {
    std::vector<std::string> args;
    VideoContainer container;
  };
  const Case cases[] = {
      {{"--video", "a.mp4"}, VideoContainer::kMp4},
      {{"--video", "dir.v/A.MOV"}, VideoContainer::kMov},
      {{"--video", "a.mkv"}, VideoContainer::kMatroska},
      {{"--video", "a.webm"}, VideoContainer::kWebm},
      {{"--video", "a.gif"}, VideoContainer::kGif},
      {{"--video", "-"}, VideoContainer::kMatroska},
      {{"--video", "/dev/stdout", "--video-format", "webm"}, VideoContainer::kWebm},
      {{"--video", "a.mp4", "--video-format", "matroska"}, VideoContainer::kMatroska},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseCommandLine(c.args);
    // The options are read only after this check, since a refused command line has none.
    ASSERT_TRUE(parsed.options) << c.args[1] << ": " << parsed.error;
    EXPECT_EQ(parsed.options->VideoContainerChosen(), c.container) << c.args[1];
    // Asking for a video makes the run offline without a further option.
    EXPECT_TRUE(parsed.options->offline);
  }
}

// A value may follow its option as the next argument or after an equals sign; both forms are mixed
// here on purpose.
TEST(VideoOptions, EncodingAndClipOptionsAreKept) {
  const auto parsed = ParseCommandLine({"--video", "a.mkv", "--video-chroma", "444", "--video-quality=lossless",
                                        "--from", "60", "--to", "65.5", "--video-size", "5760x4320"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->videoChroma, VideoChroma::k444);
  EXPECT_EQ(parsed.options->videoQuality, VideoQuality::kLossless);
  EXPECT_EQ(parsed.options->fromSeconds, 60.0);
  EXPECT_EQ(parsed.options->toSeconds, 65.5);
  // The largest size is itself allowed. The refusals below try 5762 and 4322, the next even
  // numbers, so the limit is held from both sides.
  EXPECT_EQ(parsed.options->videoWidth, kMaxVideoWidth);
  EXPECT_EQ(parsed.options->videoHeight, kMaxVideoHeight);
  // Either end of a clip may be given alone, and sound or frames serve as well as a video.
  EXPECT_TRUE(ParseCommandLine({"--wav", "a.wav", "--to", "5"}).options);
  EXPECT_TRUE(ParseCommandLine({"--frames", "f", "--from", "1"}).options);
}

// The error is a fragment to be found in the message, not the whole of it.
struct RefusedCase {
  std::vector<std::string> args;
  std::string error;
};

// A name without an extension (noextension, /dev/stdout, a FIFO) is told
// apart once the output is resolved, before any work: the command-line
// checks cover it (cli.video_name_without_extension).
TEST(VideoOptions, WhatCannotBeWrittenIsAUsageErrorBeforeAnyWork) {
  // Some rows pin less obvious rules. A missing start counts as 0, so an end of 0 is refused just
  // as 5 to 5 is. The -1 is taken as the value of --from, not as another option. Lossless is
  // refused with an explicit 420, though the test above accepts it with 444. A size is checked
  // even when no video is asked for.
  const RefusedCase cases[] = {
      {{"--video", "a.xyz"}, "end the name in .mp4, .mov, .mkv, .webm or .gif"},
      {{"--video", "out%03d.png"}, "cannot tell the container of 'out%03d.png'"},
      {{"--video", "tcp://127.0.0.1:18923/x.avi"}, "cannot tell the container"},
      {{"--video", "a.mp4", "--video-format", "avi"}, "--video-format is one of mp4, mov, mkv, webm or gif, not 'avi'"},
      {{"--video-format", "mp4"}, "--video-format goes with --video"},
      {{"--video-chroma", "444"}, "--video-chroma goes with --video"},
      {{"--video-quality", "lossless"}, "--video-quality goes with --video"},
      {{"--video", "a.mp4", "--video-chroma", "422"}, "--video-chroma is 420 or 444"},
      {{"--video", "a.mp4", "--video-quality", "best"}, "'high' or 'lossless'"},
      {{"--video", "a.gif", "--video-chroma", "444"}, "do not apply"},
      {{"--video", "a.gif", "--video-quality", "lossless"}, "do not apply"},
      {{"--video", "a.mkv", "--video-quality", "lossless", "--video-chroma", "420"},
       "cannot go with --video-chroma 420"},
      {{"--video-size", "5762x4320"}, "up to 5760x4320"},
      {{"--video-size", "5760x4322"}, "up to 5760x4320"},
      {{"--video-size", "8192x8192"}, "up to 5760x4320"},
      {{"--video-size", "641x480"}, "even numbers"},
      {{"--from", "5"}, "--from and --to go with --video, --wav or --frames"},
      {{"--video", "a.mp4", "--from", "5", "--to", "5"}, "--to must come after --from"},
      {{"--wav", "a.wav", "--to", "0"}, "--to must come after --from"},
      {{"--wav", "a.wav", "--from", "-1"}, "--from needs a machine time"},
  };
  for (const RefusedCase& c : cases) {
    const auto parsed = ParseCommandLine(c.args);
    // Naming the first two arguments is possible because each row has at least two.
    EXPECT_FALSE(parsed.options) << c.args[0] << " " << c.args[1];
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
  }
}

}  // namespace
}  // namespace ironbars::host
