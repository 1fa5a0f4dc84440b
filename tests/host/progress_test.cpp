#include "host/progress.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace ironbars::host {
namespace {

TEST(Progress, TheLineTellsShareMachineTimeSpeedAndTimeLeft) {
  EXPECT_EQ(Progress::Line(33.0, 78.5, 1.5), "ironbars:  42% 33.0 s of 78.5 s, 22.0x real time, 3 s left");
  EXPECT_EQ(Progress::Line(0.0, 78.5, 0.0), "ironbars:   0% 0.0 s of 78.5 s");
  // Past an Esc that the closing scene ignores: the end is not known, the
  // share stops short of the whole.
  EXPECT_EQ(Progress::Line(12.0, 10.0, 1.0), "ironbars: 100% 12.0 s of 12.0 s, 12.0x real time, 0 s left");
}

TEST(Progress, NothingIsShownWhenNotAsked) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  {
    Progress progress(out, false, 10.0);
    progress.Update(5.0);
  }
  EXPECT_EQ(std::ftell(out), 0);
  std::fclose(out);
}

TEST(Progress, TheExpectedLengthIsThePresentationsOrTheEscape) {
  EXPECT_NEAR(ExpectedRunSeconds(std::nullopt), 78.50, 0.01);
  EXPECT_DOUBLE_EQ(ExpectedRunSeconds(2.5), 2.5);
  EXPECT_NEAR(ExpectedRunSeconds(1000.0), 78.50, 0.01);
}

TEST(Progress, ThePresentationEndsWhereTheGoldenRunsLastPictureIs) {
  std::ifstream trace(IRONBARS_SOURCE_DIR "/tests/golden/presentation.trace");
  ASSERT_TRUE(trace);
  // Picture lines: FIRST LAST MACHINE-TIME PIXELS DAC; the last one before
  // the text screens' section (the exit text's hold comes after the end).
  std::string line, last;
  while (std::getline(trace, line) && line.rfind("text screens ", 0) != 0 && line.rfind("audio ", 0) != 0) {
    if (!line.empty() && line[0] != '#') last = line;
  }
  std::istringstream fields(last);
  uint64_t first = 0, final = 0, time = 0;
  ASSERT_TRUE(fields >> first >> final >> time) << last;
  EXPECT_EQ(time, kPresentationEnd);
}

}  // namespace
}  // namespace ironbars::host
