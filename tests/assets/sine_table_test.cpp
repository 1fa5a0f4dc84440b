/*
 * Recomputes the sine table entry by entry, 512 steps to a turn and scaled by 512, then checks the
 * helpers that turn signed angles into entries.
 */
#include "assets/sine_table.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ironbars::assets {
namespace {

TEST(SineTable, IsRound512SineOfEveryStep) {
  for (size_t i = 0; i < kSineTableEntries; ++i) {
    const double exact = 512.0 * std::sin(2.0 * M_PI * static_cast<double>(i) / 512.0);
    ASSERT_EQ(SineTable[i], static_cast<int16_t>(std::lround(exact))) << "entry " << i;
  }
}

TEST(SineTable, KnownEntriesAndTheAngleHelpers) {
  EXPECT_EQ(SineTable[0], 0);
  EXPECT_EQ(SineTable[128], 512);
  EXPECT_EQ(SineTable[256], 0);
  EXPECT_EQ(SineTable[384], -512);
  // 639 is 512 + 127: the table runs on past a full turn, so a cosine can be read 128 entries
  // ahead without wrapping.
  EXPECT_EQ(SineTable[639], SineTable[127]);
  // -18 steps reads entry 494 for its sine and 622 for its cosine.
  EXPECT_EQ(SineIndex(-18), 494u);
  EXPECT_EQ(SineOf(-18), -112);
  EXPECT_EQ(CosineOf(-18), 500);
  EXPECT_EQ(SineOf(-40), -241);
  EXPECT_EQ(SineOf(66), 371);
  EXPECT_EQ(SineOf(512 + 66), 371) << "only the low nine bits count";
}

}  // namespace
}  // namespace ironbars::assets
