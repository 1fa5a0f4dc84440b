/*
 * Compares the trace of a fresh run with the recorded file byte for byte, and two runs of one
 * configuration with each other.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "golden/trace.h"

namespace ironbars::golden {
namespace {

TEST(GoldenRun, ThePresentationMatchesItsRecordedTrace) {
  std::ifstream in(std::string(IRONBARS_SOURCE_DIR) + "/" + kTracePath, std::ios::binary);
  ASSERT_TRUE(in) << "no golden trace; record one with: cmake --build build --target regenerate-golden";
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(TracePresentation({}), golden.str())
      << "the presentation changed; if that is meant: cmake --build build --target regenerate-golden";
}

TEST(GoldenRun, TwoRunsAreIdentical) {
  platform::PcConfig quiet;
  // A DOS command tail begins with the space that follows the program's name.
  quiet.commandTail = " nomusic";
  EXPECT_EQ(TracePresentation(quiet), TracePresentation(quiet));
}

}  // namespace
}  // namespace ironbars::golden
