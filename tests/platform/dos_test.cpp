/*
 * Checks the DOS block allocator, which counts in paragraphs. The program's block covers the whole
 * arena at first, so each test has to shrink it with Resize before an Allocate can succeed.
 */
#include "platform/dos.h"

#include <gtest/gtest.h>

namespace ironbars::platform {
namespace {

TEST(DosMemory, ProgramOwnsEverythingUntilItShrinks) {
  DosMemory dos(0x1000, 0x8000);
  EXPECT_FALSE(dos.Allocate(1));
  EXPECT_TRUE(dos.Resize(0x1000, 0x2000));
  EXPECT_FALSE(dos.Allocate(0x6001)) << "the gap the shrink left is 6000h paragraphs";
  // The shrunk block ends at 1000h + 2000h = 3000h; the next one, at 4000h, runs to 9000h, the
  // arena's end, and leaves nothing.
  EXPECT_EQ(dos.Allocate(0x1000), 0x3000);
  EXPECT_EQ(dos.Allocate(0x5000), 0x4000);
  EXPECT_FALSE(dos.Allocate(1));
}

TEST(DosMemory, ResizeCannotGrowIntoAnotherBlockAndUnknownBlocksFail) {
  DosMemory dos(0x1000, 0x100);
  ASSERT_TRUE(dos.Resize(0x1000, 0x10));
  ASSERT_EQ(dos.Allocate(0x10), 0x1010);
  EXPECT_FALSE(dos.Resize(0x1000, 0x11));
  EXPECT_FALSE(dos.Resize(0x1234, 0x1));
}

TEST(DosMemory, FirstFitTakesTheLowestGapLargeEnough) {
  DosMemory dos(0x1000, 0x100);
  ASSERT_TRUE(dos.Resize(0x1000, 0x40));
  ASSERT_EQ(dos.Allocate(0x20), 0x1040);
  ASSERT_TRUE(dos.Resize(0x1000, 0x10));  // a gap of 30h paragraphs below the block
  EXPECT_EQ(dos.Allocate(0x38), 0x1060) << "too large for the gap: placed after the block";
  EXPECT_EQ(dos.Allocate(0x18), 0x1010) << "the lowest gap that fits";
}

}  // namespace
}  // namespace ironbars::platform
