#include "scenes/opening/opening_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/clock.h"
#include "scenes/opening/camera.h"
#include "support/recorders.h"

namespace ironbars::scenes::opening {
namespace {

using platform::kScreenWidth;

struct Pictures {
  std::vector<uint8_t> frameBytes = std::vector<uint8_t>(platform::kBlockBytes, 1);
  std::vector<uint8_t> workBytes = std::vector<uint8_t>(platform::kBlockBytes, 0);
  Block frame{frameBytes.data(), platform::kBlockBytes};
  Block work{workBytes.data(), platform::kBlockBytes};
  uint8_t& Frame(size_t column, size_t row) { return frameBytes[row * kScreenWidth + column]; }
  uint8_t& Work(size_t column, size_t row) { return workBytes[row * kScreenWidth + column]; }
};

// A machine in graphics mode with the opening scene's frame on it; the quad
// lies far left of the screen unless a test moves it.
struct Scene {
  Scene() {
    pc.SetVideoMode(platform::kModeGraphics);
    camera.ScreenCorners = {{{-9000, -100}, {-8000, -100}, {-8000, 100}, {-9000, 100}}};
  }
  platform::VirtualClock clock;
  ironbars::testing::RecordingDisplay display;
  platform::Pc pc{clock, {}, &display};
  runtime::FrameClockState frameClock;
  CameraState camera;
  raster::QuadCornerList quad{{{16, 528}, {2288, 528}, {2288, 1056}, {16, 1056}}};
  raster::EdgeTables tables;
  OpeningFrame opening{pc, frameClock, camera, quad, tables};
  Pictures p;
};

TEST(MagnifyPicture, StretchesTheCentreAreaOverTheScreen) {
  Pictures p;
  for (size_t i = 0; i < 64'000; ++i) p.frameBytes[i] = static_cast<uint8_t>(i * 7 + i / 320);
  MagnifyPicture(p.frame, p.work);
  for (size_t r = 0; r < 200; ++r) {
    for (size_t c = 0; c < 320; ++c) {
      ASSERT_EQ(p.Work(c, r), p.Frame(20 + c - c / 8, 12 + r - r / 8)) << c << "," << r;
    }
  }
  // The centre maps onto itself.
  for (size_t r = 96; r <= 103; ++r)
    for (size_t c = 160; c <= 167; ++c) EXPECT_EQ(p.Work(c, r), p.Frame(c, r));
}

TEST(AddCentreNoise, AddsLittleEndianWordsWithCarriesBetweenPixels) {
  Pictures p;
  std::array<uint8_t, kNoiseTableBytes> noise{};
  uint16_t phase = 251;  // + 5 = 256: offset 0
  noise[0] = 0x01;       // group 0 (row 102, column 162): first pixel +1
  noise[1] = 0x10;
  noise[4] = 0xFF;          // group 1 (row 102, column 166)
  p.Work(162, 102) = 0xFF;  // 0xFF + 1 carries into the next pixel
  p.Work(163, 102) = 0x20;
  p.Work(166, 102) = 0x02;
  AddCentreNoise(p.work, phase, noise);
  EXPECT_EQ(phase, 256);
  EXPECT_EQ(p.Work(162, 102), 0x00);
  EXPECT_EQ(p.Work(163, 102), 0x31) << "0x20 + 0x10 + the carry";
  EXPECT_EQ(p.Work(166, 102), 0x01);
  EXPECT_EQ(p.Work(167, 102), 0x01) << "the carry out of 0x02 + 0xFF";
  EXPECT_EQ(std::count(p.workBytes.begin(), p.workBytes.end(), 0), 65'536 - 3);
}

TEST(AddCentreNoise, TheOffsetIsAMultipleOfFourAndThePhaseWraps) {
  Pictures p;
  std::array<uint8_t, kNoiseTableBytes> noise{};
  noise[252 + 28] = 9;      // the last group's first byte at the largest offset
  uint16_t phase = 65'534;  // + 5 wraps to 3: offset 0
  AddCentreNoise(p.work, phase, noise);
  EXPECT_EQ(phase, 3);
  EXPECT_EQ(p.Work(166, 107), 0);
  phase = 247;  // + 5 = 252
  AddCentreNoise(p.work, phase, noise);
  EXPECT_EQ(p.Work(166, 107), 9) << "offset 252 reads the table's last word";
}

struct FilterCase {
  const char* name;
  uint8_t uniform;
  uint8_t even;
  uint8_t odd;
};

class FilterUniform : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterUniform, DecaysAndClampsAUniformArea) {
  Pictures p;
  std::fill(p.workBytes.begin(), p.workBytes.end(), GetParam().uniform);
  FilterPicture(p.work, p.frame);
  for (size_t r = 1; r <= 198; ++r) {
    for (size_t c = 0; c < 320; ++c) {
      ASSERT_EQ(p.Frame(c, r), c % 2 == 0 ? GetParam().even : GetParam().odd) << c << "," << r;
    }
  }
  for (size_t c = 0; c < 320; ++c) {
    EXPECT_EQ(p.Frame(c, 0), 1) << "row 0 is not filtered";
    EXPECT_EQ(p.Frame(c, 199), 1) << "row 199 is not filtered";
  }
}

INSTANTIATE_TEST_SUITE_P(Ranges, FilterUniform,
                         ::testing::Values(FilterCase{"Background", 1, 1, 1}, FilterCase{"Dim", 2, 1, 1},
                                           FilterCase{"OddLowest", 3, 1, 2}, FilterCase{"Trail80", 80, 78, 79},
                                           FilterCase{"EvenTop", 82, 80, 80}, FilterCase{"Bright", 100, 80, 80},
                                           FilterCase{"OddTop", 128, 80, 80}, FilterCase{"OddOff", 129, 80, 1},
                                           FilterCase{"Lettering", 130, 1, 1}, FilterCase{"White", 200, 1, 1}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct NeighbourCase {
  const char* name;
  int dx;
  int dy;
  uint8_t even;  // the even pixel's new value when only this neighbour is 128
  uint8_t odd;   // the odd pixel's
};

class FilterNeighbour : public ::testing::TestWithParam<NeighbourCase> {};

TEST_P(FilterNeighbour, WeighsEachNeighbourByItsPlaceInTheChain) {
  const NeighbourCase& c = GetParam();
  for (const size_t column : {size_t{100}, size_t{101}}) {
    Pictures p;
    p.Work(static_cast<size_t>(static_cast<int>(column) + c.dx), static_cast<size_t>(50 + c.dy)) = 128;
    FilterPicture(p.work, p.frame);
    const uint8_t expected = column % 2 == 0 ? c.even : c.odd;
    EXPECT_EQ(p.Frame(column, 50), expected) << "column " << column;
  }
}

// 128 weighted by 1/2 is 64 (then -2 or -1), by 1/4 is 32, by 1/8 is 16 and
// so on; a result of 2 or less falls to 1.
INSTANTIATE_TEST_SUITE_P(
    Weights, FilterNeighbour,
    ::testing::Values(NeighbourCase{"Itself", 0, 0, 1, 1}, NeighbourCase{"UpperLeft", -1, -1, 1, 1},
                      NeighbourCase{"Upper", 0, -1, 1, 15}, NeighbourCase{"UpperRight", 1, -1, 1, 1},
                      NeighbourCase{"Left", -1, 0, 2, 15}, NeighbourCase{"Right", 1, 0, 6, 31},
                      NeighbourCase{"LowerLeft", -1, 1, 14, 1}, NeighbourCase{"Lower", 0, 1, 30, 63},
                      NeighbourCase{"LowerRight", 1, 1, 62, 1}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(FilterPicture, NeighboursRunOnAcrossTheRowEnds) {
  // Neighbours are taken in the linear picture: left of column 0 is column
  // 319 of the row above, right of column 319 is column 0 of the row below.
  struct Wrap {
    size_t setColumn, setRow, column, row;
    uint8_t expected;
  };
  for (const Wrap& w : {Wrap{319, 50, 0, 51, 2},      // the left neighbour (weight 1/32)
                        Wrap{319, 51, 0, 51, 14},     // the lower-left (1/8)
                        Wrap{0, 52, 319, 51, 31},     // the odd column's right (1/4)
                        Wrap{0, 51, 319, 50, 31}}) {  // the same one row up
    Pictures p;
    p.Work(w.setColumn, w.setRow) = 128;
    FilterPicture(p.work, p.frame);
    EXPECT_EQ(p.Frame(w.column, w.row), w.expected) << w.column << "," << w.row;
  }
}

TEST(FilterPicture, TheFirstPixelsUpperLeftIsTheBlocksLastByte) {
  // In a picture of 130 only the weight-1/128 neighbour of row 1's column 0
  // differs when the block's last byte is 0: the average stops at 128, which
  // lights up as 80 instead of falling to 1.
  for (const auto& [lastByte, expected] : {std::pair<uint8_t, uint8_t>{0, 80}, {130, 1}}) {
    Pictures p;
    std::fill(p.workBytes.begin(), p.workBytes.begin() + 64'000, 130);
    p.workBytes[platform::kBlockBytes - 1] = lastByte;
    FilterPicture(p.work, p.frame);
    EXPECT_EQ(p.Frame(0, 1), expected) << int{lastByte};
    EXPECT_EQ(p.Frame(2, 1), 1);
  }
}

// The fast loops against the reference loops on pictures of noise: the
// whole block (its last byte is row 1's upper-left neighbour), both outputs
// starting from the same noise, and every average and map range met many
// times over.
TEST(OpeningLoops, FastAndReferenceAgreeOnNoise) {
  for (const uint32_t seed : {1u, 2u, 3u}) {
    std::mt19937 random(seed);  // 32-bit results
    Pictures reference;
    for (uint8_t& b : reference.workBytes) b = static_cast<uint8_t>(random());
    for (uint8_t& b : reference.frameBytes) b = static_cast<uint8_t>(random());
    Pictures fast = reference;
    fast.frame = Block{fast.frameBytes.data(), platform::kBlockBytes};
    fast.work = Block{fast.workBytes.data(), platform::kBlockBytes};

    FilterPicture(reference.work, reference.frame, raster::PixelLoops::kReference);
    FilterPicture(fast.work, fast.frame, raster::PixelLoops::kFast);
    ASSERT_TRUE(fast.frameBytes == reference.frameBytes) << "the filter, seed " << seed;

    MagnifyPicture(reference.frame, reference.work, raster::PixelLoops::kReference);
    MagnifyPicture(fast.frame, fast.work, raster::PixelLoops::kFast);
    ASSERT_TRUE(fast.workBytes == reference.workBytes) << "the magnification, seed " << seed;
  }
}

// One bright or dark pixel on an even ground, at the places where the fast
// filter's rows meet their neighbours: the ends of rows 0, 1, 198 and 199
// (left of column 0 is the row above's column 319), the block's last byte
// (row 1's first upper-left neighbour) and the bytes past the picture.
TEST(OpeningLoops, FastAndReferenceAgreeAroundTheRowEnds) {
  struct Spike {
    size_t at;
    uint8_t ground;
    uint8_t value;
  };
  constexpr size_t kLast = platform::kBlockBytes - 1;
  for (const Spike& spike :
       {Spike{0, 40, 255}, Spike{319, 40, 255}, Spike{320, 130, 0}, Spike{639, 130, 0}, Spike{640, 82, 200},
        Spike{959, 3, 129}, Spike{198 * 320, 40, 255}, Spike{198 * 320 + 319, 40, 255}, Spike{199 * 320, 130, 0},
        Spike{199 * 320 + 1, 2, 255}, Spike{199 * 320 + 319, 130, 0}, Spike{64'000, 130, 0}, Spike{kLast, 130, 0},
        Spike{kLast, 0, 130}, Spike{160 * 320 + 161, 81, 83}}) {
    Pictures reference;
    std::fill(reference.workBytes.begin(), reference.workBytes.end(), spike.ground);
    reference.workBytes[spike.at] = spike.value;
    Pictures fast = reference;
    fast.frame = Block{fast.frameBytes.data(), platform::kBlockBytes};
    FilterPicture(reference.work, reference.frame, raster::PixelLoops::kReference);
    FilterPicture(reference.work, fast.frame, raster::PixelLoops::kFast);
    for (size_t i = 0; i < platform::kBlockBytes; ++i) {
      ASSERT_EQ(fast.frameBytes[i], reference.frameBytes[i])
          << "pixel " << i << " with " << int{spike.value} << " at " << spike.at << " on " << int{spike.ground};
    }
  }
}

// A whole opening, frame after frame, the camera scripted as the frame clock
// ticks it, composed with each set of loops from the same noise in both
// buffers: the pictures, the work buffers (which the model scene takes over
// next) and what reaches the screen agree after every frame, through the
// lettering's sweeps and the noise, and after the countdown in the frames
// without noise.
TEST(OpeningLoops, FastAndReferenceComposeTheSameOpening) {
  struct Run {
    explicit Run(uint32_t seed) {
      pc.SetVideoMode(platform::kModeGraphics);
      std::mt19937 random(seed);
      for (uint8_t& b : p.frameBytes) b = static_cast<uint8_t>(random());
      for (uint8_t& b : p.workBytes) b = static_cast<uint8_t>(random());
    }
    void Frame(raster::PixelLoops loops) {
      if (++frames % 2 == 0) {
        --frameClock.FrameCountdown;
        if (frameClock.TimelinePhase == runtime::kMiddleLinePhase) script.CameraPhase0();
        if (frameClock.TimelinePhase == runtime::kBottomLinePhase) script.CameraPhase1();
        if (frameClock.TimelinePhase == runtime::kTopLinePhase) script.CameraPhase2();
      }
      TransformQuadCorners(camera, frameClock.TimelinePhase);
      opening.ComposeOpeningFrame(p.frame, p.work, loops);
    }
    platform::VirtualClock clock;
    platform::Pc pc{clock};
    runtime::FrameClockState frameClock;
    CameraState camera;
    raster::QuadCornerList quad{{{16, 528}, {2288, 528}, {2288, 1056}, {16, 1056}}};
    raster::EdgeTables tables;
    CameraScript script{camera, frameClock, quad};
    OpeningFrame opening{pc, frameClock, camera, quad, tables};
    Pictures p;
    int frames = 0;
  };
  Run reference(7);
  Run fast(7);
  int withoutNoise = 0;
  int lettered = 0;
  while (withoutNoise < 60) {
    reference.Frame(raster::PixelLoops::kReference);
    fast.Frame(raster::PixelLoops::kFast);
    ASSERT_TRUE(fast.p.frameBytes == reference.p.frameBytes) << "the picture, frame " << fast.frames;
    ASSERT_TRUE(fast.p.workBytes == reference.p.workBytes) << "the work buffer, frame " << fast.frames;
    ASSERT_TRUE(
        std::equal(fast.pc.ScreenMemory().begin(), fast.pc.ScreenMemory().end(), reference.pc.ScreenMemory().begin()))
        << "the screen, frame " << fast.frames;
    ASSERT_EQ(fast.opening.state.NoisePhase, reference.opening.state.NoisePhase);
    if (fast.frameClock.FrameCountdown < 0) ++withoutNoise;
    const auto picture = std::span(fast.p.frameBytes).first(platform::kScreenBytes);
    if (std::any_of(picture.begin(), picture.end(), [](uint8_t b) { return b >= 200; })) ++lettered;
  }
  EXPECT_GT(fast.frames, 1'500) << "the whole opening ran";
  EXPECT_GT(lettered, 1'000) << "the lettering was on the screen";
}

TEST(ComposeOpeningFrame, AnAllOnePictureWithoutNoiseOrQuadStaysAllOne) {
  Scene s;
  s.frameClock.FrameCountdown = -1;
  s.opening.ComposeOpeningFrame(s.p.frame, s.p.work);
  EXPECT_EQ(std::count(s.p.frameBytes.begin(), s.p.frameBytes.begin() + 64'000, 1), 64'000);
  EXPECT_EQ(s.opening.state.NoisePhase, kNoisePhaseAtLoad) << "no noise once the countdown is negative";
  EXPECT_EQ(s.display.shown().size(), 0u) << "the copy is shown at the next retrace";
  EXPECT_TRUE(std::equal(s.p.frameBytes.begin(), s.p.frameBytes.begin() + 64'000, s.pc.ScreenMemory().begin()));
}

TEST(ComposeOpeningFrame, NoiseLightsTheCentreWhileTheCountdownIsNotNegative) {
  Scene s;
  s.frameClock.FrameCountdown = 0;
  s.opening.ComposeOpeningFrame(s.p.frame, s.p.work);
  EXPECT_EQ(s.opening.state.NoisePhase, kNoisePhaseAtLoad + 5);
  size_t changed = 0;
  for (size_t r = 0; r < 200; ++r)
    for (size_t c = 0; c < 320; ++c)
      if (s.p.Frame(c, r) != 1) {
        ++changed;
        EXPECT_TRUE(r >= 101 && r <= 108 && c >= 159 && c <= 172) << c << "," << r << " is far from the noise";
      }
  EXPECT_GT(changed, 0u);
}

TEST(ComposeOpeningFrame, BordersAreOneExceptUnderTheLettering) {
  Scene s;
  std::fill(s.p.frameBytes.begin(), s.p.frameBytes.end(), 40);
  s.frameClock.FrameCountdown = -1;
  // A quad over the left half of the screen, rows 0 to 199 and beyond, with a
  // rectangle of the middle line stretched over it.
  s.camera.ScreenCorners = {{{-3000, -2000}, {-500, -2000}, {-500, 2000}, {-3000, 2000}}};
  s.opening.ComposeOpeningFrame(s.p.frame, s.p.work);
  for (size_t c = 0; c < 320; ++c) {
    EXPECT_EQ(s.p.Frame(c, 0), 1) << "row 0 is set after the quad";
    EXPECT_EQ(s.p.Frame(c, 199), c == 0 || c == 319 ? 1 : 40) << "row 199 is written by nothing but the border";
  }
  bool letteringOnColumn0 = false;
  for (size_t r = 1; r < 199; ++r) {
    const uint8_t left = s.p.Frame(0, r);
    letteringOnColumn0 = letteringOnColumn0 || left >= 200;
    EXPECT_TRUE(left == 1 || (left >= 200 && left <= 206)) << r;
    EXPECT_EQ(s.p.Frame(319, r), 1) << r;
  }
  EXPECT_TRUE(letteringOnColumn0);
}

}  // namespace
}  // namespace ironbars::scenes::opening
