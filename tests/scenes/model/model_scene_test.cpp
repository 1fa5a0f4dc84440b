/*
 * Runs the model scene on a simulated machine and checks how it ends, what it shows and what it
 * leaves in its buffers. Machine owns the clock, display, toolkit, tables and memory that the
 * scene works with. The full runs are cut to a single frame by an Esc key scheduled at time 0 or
 * by an end flag set beforehand.
 */
#include "scenes/model/model_scene.h"

#include <gtest/gtest.h>

#include <vector>

#include "assets/lettering_texture.h"
#include "platform/clock.h"
#include "scenes/model/model_setup.h"
#include "support/recorders.h"

namespace ironbars::scenes::model {
namespace {

struct Machine {
  // The buffers start with known contents so that a test can tell old bytes from new ones: 0x33 in
  // the work buffer turns up again in the DAC.
  Machine() : work(platform::kBlockBytes, 0x33), frame(platform::kBlockBytes, 0), depth(raster::kDepthBufferBytes, 0) {
    pc.SetVideoMode(platform::kModeGraphics);
  }
  SceneBuffers Buffers() {
    return {std::span<uint8_t, platform::kBlockBytes>(work), std::span<uint8_t, platform::kBlockBytes>(frame),
            std::span<uint8_t, raster::kDepthBufferBytes>(depth)};
  }
  uint8_t Run() {
    uint8_t result = 0;
    pc.Run([&] { result = scene.RunModelScene(Buffers()); });
    return result;
  }
  platform::VirtualClock clock;
  ironbars::testing::RecordingDisplay display;
  platform::Pc pc{clock, {}, &display};
  runtime::FrameClockState frameClock;
  runtime::PaletteToolkit palette;
  raster::QuadCornerList quad{};
  raster::EdgeTables tables;
  // Declared after the objects it is built from, as members are constructed in order of
  // declaration.
  ModelScene scene{pc, frameClock, palette, quad, tables};
  std::vector<uint8_t> work, frame, depth;
};

TEST(RunModelScene, EscHeldFromTheStartEndsItAfterTheFirstFrame) {
  Machine m;
  m.pc.ScheduleKey(0, platform::kScanEscape);
  EXPECT_EQ(m.Run(), kEndedByEsc);
  // Only the first 64'000 bytes, 320 by 200 pixels, are the picture; the block itself is larger.
  EXPECT_TRUE(std::equal(m.frame.begin(), m.frame.begin() + 64'000, m.pc.ScreenMemory().begin()))
      << "the frame was presented";
  EXPECT_GT(std::count(m.frame.begin(), m.frame.begin() + 64'000, 1), 60'000)
      << "the lower ground fills the first view";
}

TEST(RunModelScene, TheEndFlagWinsOverEscInTheSameFrame) {
  Machine m;
  m.pc.ScheduleKey(0, platform::kScanEscape);
  // With both reasons to stop present in the first frame, the result shows which one is reported.
  m.scene.state.SceneEndFlag = 1;
  EXPECT_EQ(m.Run(), kEndedByScript);
}

TEST(RunModelScene, UploadsThePaletteBeforeTheTextureTakesTheWorkBuffer) {
  Machine m;
  m.pc.ScheduleKey(0, platform::kScanEscape);
  m.Run();
  runtime::PaletteToolkit toolkit;
  std::array<uint8_t, runtime::kPaletteBytes> expected{};
  BuildModelPalette(toolkit, expected);
  const platform::Dac& dac = m.pc.vga().DacValues();
  for (size_t i = 0; i < 128 * 3; ++i) ASSERT_EQ(dac[i], expected[i] & 0x3F) << "byte " << i;
  // Entries 128-255 are what the work buffer held there: here 0x33.
  EXPECT_EQ(dac[3 * 200], 0x33);
  // And the work buffer is the model texture now.
  EXPECT_EQ(m.work[0], assets::LetteringTexture[40 * 256 + 159]);
}

TEST(PresentModelFrame, LeavesTheDepthBufferFarEverywhere) {
  Machine m;
  // Any value other than 0xFF will do here: far bytes found afterwards must then have been written
  // by the call.
  std::fill(m.depth.begin(), m.depth.end(), uint8_t{0x12});
  m.pc.Run([&] { m.scene.PresentModelFrame(m.Buffers()); });
  for (int row : {0, 99, 100, 101, 102, 103, 199}) {
    for (int column : {0, 160, 319}) {
      const size_t at = raster::DepthOffset(row, column);
      EXPECT_EQ(m.depth[at], 0xFF) << row << "," << column;
      // A depth entry takes two bytes, and both must be 0xFF.
      EXPECT_EQ(m.depth[at + 1], 0xFF) << row << "," << column;
    }
  }
}

}  // namespace
}  // namespace ironbars::scenes::model
