#include "scenes/closing/closing_scene.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "assets/logo_picture.h"
#include "platform/clock.h"
#include "platform/ports.h"
#include "support/recorders.h"

namespace ironbars::scenes::closing {
namespace {

struct Cells {
  std::vector<uint8_t> screen = std::vector<uint8_t>(platform::kBlockBytes, 0);
  std::vector<uint8_t> next = std::vector<uint8_t>(platform::kBlockBytes, 0xEE);
  uint8_t& At(size_t column, size_t row) { return screen[row * platform::kScreenWidth + column]; }
  uint8_t Next(size_t column, size_t row) const { return next[row * platform::kScreenWidth + column]; }
  void Melt() {
    MeltPass(std::span<const uint8_t, platform::kBlockBytes>(screen), std::span<uint8_t, platform::kBlockBytes>(next));
  }
};

TEST(MeltPass, ASingleLivePixelLeavesAPatchOfOnesAndDies) {
  Cells c;
  c.At(100, 120) = 9;
  c.Melt();
  for (size_t r = 119; r <= 121; ++r)
    for (size_t x = 99; x <= 101; ++x) EXPECT_EQ(c.Next(x, r), 1) << x << "," << r;
  EXPECT_EQ(c.Next(98, 120), 0);
}

struct CountCase {
  const char* name;
  bool centreAlive;
  int liveNeighbours;
  uint8_t next;
};

class MeltCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(MeltCounts, GiveTheTablesValue) {
  Cells c;
  const std::array<std::pair<int, int>, 8> around{
      {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}};
  if (GetParam().centreAlive) c.At(200, 150) = 6;
  for (int i = 0; i < GetParam().liveNeighbours; ++i) {
    c.At(static_cast<size_t>(200 + around[static_cast<size_t>(i)].first),
         static_cast<size_t>(150 + around[static_cast<size_t>(i)].second)) = 11;
  }
  c.Melt();
  EXPECT_EQ(c.Next(200, 150), GetParam().next);
}

INSTANTIATE_TEST_SUITE_P(Rule, MeltCounts,
                         ::testing::Values(CountCase{"DeadWithThreeIsBorn", false, 3, 6},
                                           CountCase{"LiveWithTwoSurvives", true, 2, 6},
                                           CountCase{"LiveWithThreeDies", true, 3, 3},
                                           CountCase{"FullBlockKeepsItsCentre", true, 8, 9},
                                           CountCase{"DeadWithTwoStaysDead", false, 2, 2}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(MeltPass, TheScreenIsOneFlatRunAndNothingLiesBelowIt) {
  Cells c;
  // Column 0's left neighbour is the last pixel of the row above.
  c.At(319, 98) = 6;
  c.At(319, 99) = 6;
  c.At(319, 100) = 6;
  c.Melt();
  EXPECT_EQ(c.Next(0, 100), 6) << "three live cells in its block: the row above's last pixels";
  // Row 199 reads the off-screen bytes as 0: a live row there loses nothing.
  Cells d;
  for (size_t x = 0; x < 320; ++x) d.At(x, 199) = 9;
  d.Melt();
  EXPECT_EQ(d.Next(100, 199), 6) << "three live cells: left, itself, right";
  EXPECT_EQ(d.next[64'000], 0xEE) << "nothing is written past the picture";
}

TEST(MeltPass, RowsAbove50AreReadButNeverWritten) {
  Cells c;
  for (size_t x = 99; x <= 101; ++x) c.At(x, 49) = 9;
  c.Melt();
  EXPECT_EQ(c.Next(100, 50), 6) << "row 49's three live cells are read";
  for (size_t i = 0; i < kMeltFirst; ++i) ASSERT_EQ(c.next[i], 0xEE) << i;
}

// The fast pass against the reference pass on screens of noise over the
// whole block: cells of 0-11, so that about half are alive and every count
// comes up, and cells of 0-255, where a signed compare would take the
// colours above 127 for dead ones.
TEST(MeltLoops, FastAndReferenceAgreeOnNoise) {
  for (const auto& [seed, colours] : {std::pair{1u, 12u}, {2u, 12u}, {3u, 12u}, {4u, 256u}}) {
    std::mt19937 random(seed);  // 32-bit results
    Cells c;
    for (uint8_t& b : c.screen) b = static_cast<uint8_t>(random() % colours);
    std::vector<uint8_t> reference(platform::kBlockBytes, 0xEE);
    MeltPass(std::span<const uint8_t, platform::kBlockBytes>(c.screen),
             std::span<uint8_t, platform::kBlockBytes>(reference), raster::PixelLoops::kReference);
    MeltPass(std::span<const uint8_t, platform::kBlockBytes>(c.screen),
             std::span<uint8_t, platform::kBlockBytes>(c.next), raster::PixelLoops::kFast);
    EXPECT_TRUE(c.next == reference) << "seed " << seed;
  }
}

// The whole scene on a machine: its stages by the DAC of each picture.
TEST(RunClosingScene, LastsItsStagesAndEndsInBlack) {
  platform::VirtualClock clock;
  ironbars::testing::RecordingDisplay display;
  platform::Pc pc(clock, {}, &display);
  pc.SetVideoMode(platform::kModeGraphics);
  std::vector<uint8_t> picture(platform::kScreenBytes, 77);  // the last model frame: all above 11
  picture[0] = 5;                                            // one below 12 stays
  pc.WriteScreen(0, picture);
  ClosingScene scene(pc);
  std::vector<uint8_t> work(platform::kBlockBytes, 0);
  const size_t before = display.shown().size();
  pc.Run([&] { scene.RunClosingScene(std::span<uint8_t, platform::kBlockBytes>(work)); });
  const size_t frames = display.shown().size() - before;
  EXPECT_GE(frames, 21u + 44u + 280u + 71u + 63u);
  EXPECT_LE(frames, 21u + 44u + 280u + 71u + 63u + 3u);
  // The greys came out as 63 - 4k; entry 11's last step to 19 is written
  // only with the fade to black, so it holds at 20.
  const auto& held = display.shown()[before + 21 + 44 + 100].dac;
  for (size_t k = 0; k <= 10; ++k) EXPECT_EQ(held[3 * k], 63 - 4 * k) << "entry " << k;
  EXPECT_EQ(held[3 * 11], 20);
  EXPECT_EQ(held[3 * 12], 63) << "entries 12 and 13 stay white";
  // The last picture shown holds the step before the final write (which the
  // mode set at shutdown overtakes).
  const auto& last = display.shown().back().dac;
  for (size_t i = 0; i < 14 * 3; ++i) EXPECT_LE(last[i], 1) << i;
  // Only indices 0-11 are left on the screen.
  const auto screen = pc.ScreenMemory();
  EXPECT_EQ(std::count_if(screen.begin(), screen.begin() + 64'000, [](uint8_t b) { return b > 11; }), 0);
  EXPECT_EQ(screen[0], 5);
}

TEST(LogoPicture, IsAPlateOfTheThreeGreysWithTheNameCutThrough) {
  std::array<size_t, 256> count{};
  for (uint8_t b : assets::LogoPicture) ++count[b];
  EXPECT_EQ(count[0] + count[9] + count[10] + count[11], assets::LogoPicture.size());
  EXPECT_GT(count[0], 3000u) << "the letters";
  EXPECT_GT(count[10], 3000u) << "the plate";
  EXPECT_GT(count[9], 500u);
  EXPECT_GT(count[11], 500u);
}

}  // namespace
}  // namespace ironbars::scenes::closing
