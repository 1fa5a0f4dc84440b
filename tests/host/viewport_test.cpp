/*
 * Checks the size arithmetic between picture, window and desktop against worked numbers. The
 * parameterised cases cover where the picture lies in a window; the plain tests cover the
 * magnified intermediate size and the choice of window scale. The results rest on a base picture
 * of 320x200, which each scale step shows as 320x240 at 4:3 or 320x200 with square pixels.
 */
#include "host/viewport.h"

#include <gtest/gtest.h>

namespace ironbars::host {
namespace {

struct FitCase {
  Size window;
  Aspect aspect;
  Rect expected;
};

class Fit : public ::testing::TestWithParam<FitCase> {};

TEST_P(Fit, PictureFillsTheWindowAtItsShapeCentred) {
  EXPECT_EQ(FitPicture(GetParam().window, GetParam().aspect), GetParam().expected);
}

// The tighter direction sets the size and the rest is halved into margins: 1080 high at 4:3 is
// 1440 wide, which leaves 480, so x is 240. A window without area gives an empty rectangle at the
// origin.
INSTANTIATE_TEST_SUITE_P(Cases, Fit,
                         ::testing::Values(FitCase{{960, 720}, Aspect::kFourThirds, {0, 0, 960, 720}},
                                           FitCase{{1920, 1080}, Aspect::kFourThirds, {240, 0, 1440, 1080}},
                                           FitCase{{1000, 1000}, Aspect::kFourThirds, {0, 125, 1000, 750}},
                                           FitCase{{1920, 1080}, Aspect::kSquare, {96, 0, 1728, 1080}},
                                           FitCase{{0, 100}, Aspect::kSquare, {0, 0, 0, 0}}));

// Each direction rounds up on its own: 1440/320 = 4.5 gives 5 and 1080/200 = 5.4 gives 6.
TEST(SharpScaling, MagnifiesByTheNextWholeMultipleInEachDirection) {
  EXPECT_EQ(SharpIntermediate({960, 720}), (Size{960, 800})) << "4:3 at 3x: 3 across, 4 down (720/200 = 3.6)";
  EXPECT_EQ(SharpIntermediate({1440, 1080}), (Size{1600, 1200}));
  EXPECT_EQ(SharpIntermediate({640, 400}), (Size{640, 400}));
  EXPECT_EQ(SharpIntermediate({100, 50}), (Size{320, 200}));
}

TEST(SharpScaling, PrescalesAnySourceByTheSmallestWholeFactorsThatCoverTheDestination) {
  EXPECT_EQ(SharpPrescale({1280, 960}, {320, 200}), (Size{4, 5}));
  EXPECT_EQ(SharpPrescale({1280, 960}, {720, 400}), (Size{2, 3})) << "the text mode's picture";
  EXPECT_EQ(SharpPrescale({200, 100}, {320, 200}), (Size{1, 1})) << "never below 1";
  EXPECT_EQ(SharpIntermediate({1280, 960}, {720, 400}), (Size{1440, 1200}));
}

TEST(WindowSize, AScaleThatDoesNotFitTheDesktopIsReducedToOneThatDoes) {
  EXPECT_EQ(FittingWindowScale(5, {1920, 1032}, Aspect::kFourThirds), 4) << "1600x1200 is too high";
  EXPECT_EQ(FittingWindowScale(3, {1920, 1032}, Aspect::kFourThirds), 3) << "a smaller one stands";
  EXPECT_EQ(FittingWindowScale(5, {1920, 1032}, Aspect::kSquare), 5) << "1600x1000 fits";
  // Scale 1 is the floor, even where 320x240 does not fit.
  EXPECT_EQ(FittingWindowScale(2, {200, 100}, Aspect::kFourThirds), 1);
}

TEST(WindowSize, DefaultIsTheLargestWholeScaleThatFits) {
  EXPECT_EQ(DefaultWindowScale({1920, 1032}, Aspect::kFourThirds), 4);
  EXPECT_EQ(DefaultWindowScale({1280, 976}, Aspect::kFourThirds), 4);
  EXPECT_EQ(DefaultWindowScale({1280, 975}, Aspect::kFourThirds), 4);
  // Scale 4 needs 960 lines at 4:3, so one line fewer drops it to 3.
  EXPECT_EQ(DefaultWindowScale({1280, 959}, Aspect::kFourThirds), 3);
  EXPECT_EQ(DefaultWindowScale({1920, 1032}, Aspect::kSquare), 5);
  EXPECT_EQ(DefaultWindowScale({200, 100}, Aspect::kFourThirds), 1);
  EXPECT_EQ(WindowSize(3, Aspect::kFourThirds), (Size{960, 720}));
  EXPECT_EQ(WindowSize(3, Aspect::kSquare), (Size{960, 600}));
}

}  // namespace
}  // namespace ironbars::host
