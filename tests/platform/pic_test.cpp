/*
 * Drives the interrupt controller pair through its mask and command writes, with no CPU behind it.
 * Raise records a request, Pending tells which vector would go out now, and Acknowledge moves that
 * request into service, where it blocks until an end of interrupt. Each test builds its own Pic
 * and opens the masks it needs first.
 */
#include "platform/pic.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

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

// The master's priority: the lowest line asking and not masked, unless it or
// a line above it is in service; masked lines neither go nor block.
TEST(Pic, PriorityAmongRequestedMaskedAndServedLines) {
  struct Case {
    int served;  // the line acknowledged first, or -1
    std::vector<uint8_t> asking;
    uint8_t mask;
    std::optional<uint8_t> vector;
  };
  // With 3 in service, 5 is blocked by priority and 0 by its mask, so nothing is pending; with 5
  // in service, 4 still gets through as 0x08 + 4 = 0x0C.
  const std::vector<Case> cases{
      {-1, {}, 0x00, std::nullopt},    {-1, {6, 3}, 0x00, 0x0B},
      {-1, {0, 5}, 0x01, 0x0D},        {3, {1}, 0x00, 0x09},
      {1, {3}, 0x00, std::nullopt},    {3, {3}, 0x00, std::nullopt},
      {3, {0, 5}, 0x01, std::nullopt}, {5, {0, 4}, 0x01, 0x0C},
      {7, {7, 6}, 0x40, std::nullopt}, {0, {7}, 0x00, std::nullopt},
  };
  for (const Case& c : cases) {
    Pic pic;
    pic.WriteMask(false, 0x00);
    if (c.served >= 0) {
      pic.Raise(static_cast<uint8_t>(c.served));
      ASSERT_EQ(pic.Acknowledge(), 0x08 + c.served);
    }
    pic.WriteMask(false, c.mask);
    for (uint8_t line : c.asking) pic.Raise(line);
    EXPECT_EQ(pic.Pending(), c.vector) << "served " << c.served << ", mask " << int{c.mask};
  }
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
