#include "platform/dos.h"

#include <gtest/gtest.h>

namespace ironbars::platform {
namespace {

TEST(DosMemory, ProgramOwnsEverythingUntilItShrinks) {
  DosMemory dos(0x1000, 0x8000);
  EXPECT_FALSE(dos.Allocate(1));
  EXPECT_TRUE(dos.Resize(0x1000, 0x2000));
  EXPECT_EQ(dos.LargestFree(), 0x6000);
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
  EXPECT_FALSE(dos.Free(0x1234));
}

TEST(DosMemory, FirstFitReusesAFreedGap) {
  DosMemory dos(0x1000, 0x100);
  ASSERT_TRUE(dos.Resize(0x1000, 0x10));
  const auto a = dos.Allocate(0x20);
  const auto b = dos.Allocate(0x20);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(dos.Free(*a));
  EXPECT_EQ(dos.Allocate(0x18), a);
}

}  // namespace
}  // namespace ironbars::platform
