#include "host/options.h"

#include <gtest/gtest.h>

namespace ironbars::host {
namespace {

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
  const auto parsed = ParseCommandLine({"nomusic", "--offline", "--", "--frames", "x"});
  ASSERT_TRUE(parsed.options);
  EXPECT_TRUE(parsed.options->offline);
  EXPECT_FALSE(parsed.options->framesDir);
  EXPECT_EQ(parsed.options->CommandTail(), " nomusic --frames x");
}

TEST(Options, ValuesComeAsTheNextWordOrAfterAnEqualsSign) {
  const auto parsed = ParseCommandLine({"--frames=out", "--esc-at", "2.5", "--free-memory=400000", "--window-scale",
                                        "3", "--scaling=nearest", "--aspect", "square", "--fullscreen", "--no-card"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  const Options& o = *parsed.options;
  EXPECT_EQ(o.framesDir, "out");
  EXPECT_TRUE(o.offline) << "--frames implies --offline";
  EXPECT_EQ(o.escAtSeconds, 2.5);
  EXPECT_EQ(o.freeMemoryBytes, 400'000u);
  EXPECT_EQ(o.windowScale, 3);
  EXPECT_EQ(o.scaling, Scaling::kNearest);
  EXPECT_EQ(o.aspect, Aspect::kSquare);
  EXPECT_TRUE(o.fullscreen);
  EXPECT_TRUE(o.noCard);
}

struct BadCase {
  std::vector<std::string> args;
  std::string error;
};

class BadOptions : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadOptions, AreRejectedWithAOneLineReason) {
  const auto parsed = ParseCommandLine(GetParam().args);
  EXPECT_FALSE(parsed.options);
  EXPECT_NE(parsed.error.find(GetParam().error), std::string::npos) << parsed.error;
  EXPECT_EQ(parsed.error.find('\n'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadOptions,
                         ::testing::Values(BadCase{{"--bogus"}, "unknown option '--bogus'"},
                                           BadCase{{"--frames"}, "--frames needs a value"},
                                           BadCase{{"--esc-at", "-1"}, "--esc-at needs a time"},
                                           BadCase{{"--esc-at", "1e3"}, "--esc-at needs a time"},
                                           BadCase{{"--esc-at", "soon"}, "--esc-at needs a time"},
                                           BadCase{{"--free-memory", "620545"}, "from 0 to 620544"},
                                           BadCase{{"--free-memory", "12k"}, "--free-memory needs"},
                                           BadCase{{"--window-scale", "0"}, "from 1 to 16"},
                                           BadCase{{"--scaling", "bilinear"}, "'sharp', 'nearest' or 'crt'"},
                                           BadCase{{"--aspect", "16:9"}, "'4:3' or 'square'"},
                                           BadCase{{"--offline=yes"}, "--offline takes no value"},
                                           BadCase{{std::string(126, 'w')}, "at most 126 fit"}));

}  // namespace
}  // namespace ironbars::host
