#include "platform/pic.h"

#include <gtest/gtest.h>

namespace ironbars::platform {
namespace {

TEST(Pic, MaskedLineWaitsAndIsDeliveredWhenUnmasked) {
  Pic pic;
  pic.WriteMask(false, 0x02);  // keyboard masked
  pic.Raise(1);
  EXPECT_FALSE(pic.Pending());
  pic.WriteMask(false, 0x00);
  EXPECT_EQ(pic.Pending(), 0x09);
}

TEST(Pic, InServiceLineBlocksItselfAndLowerPrioritiesUntilEndOfInterrupt) {
  Pic pic;
  pic.WriteMask(false, 0x00);
  pic.Raise(0);
  ASSERT_EQ(pic.Acknowledge(), 0x08);
  pic.Raise(0);
  pic.Raise(1);
  EXPECT_FALSE(pic.Pending());
  pic.WriteCommand(false, kEndOfInterrupt);
  EXPECT_EQ(pic.Pending(), 0x08) << "line 0 has the highest priority";
}

TEST(Pic, EdgesWhileRequestedMergeIntoOne) {
  Pic pic;
  pic.WriteMask(false, 0x00);
  pic.Raise(0);
  pic.Raise(0);
  ASSERT_EQ(pic.Acknowledge(), 0x08);
  pic.WriteCommand(false, kEndOfInterrupt);
  EXPECT_FALSE(pic.Pending());
}

TEST(Pic, SlaveLinesCascadeThroughMasterLineTwo) {
  Pic pic;
  pic.WriteMask(false, 0x00);
  pic.WriteMask(true, 0x00);
  pic.Raise(11);
  EXPECT_EQ(pic.Pending(), 0x73);
  pic.WriteMask(false, 0x04);  // cascade masked on the master
  EXPECT_FALSE(pic.Pending());
  pic.WriteMask(false, 0x00);
  ASSERT_EQ(pic.Acknowledge(), 0x73);
  pic.Raise(11);
  pic.WriteCommand(true, kEndOfInterrupt);
  EXPECT_FALSE(pic.Pending()) << "the master's cascade line is still in service";
  pic.WriteCommand(false, kEndOfInterrupt);
  EXPECT_EQ(pic.Pending(), 0x73);
}

}  // namespace
}  // namespace ironbars::platform
