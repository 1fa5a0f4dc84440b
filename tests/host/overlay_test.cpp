#include "host/overlay.h"

#include <gtest/gtest.h>

namespace ironbars::host {
namespace {

const uint8_t* Pixel(const OverlayImage& image, int x, int y) {
  return &image.rgba[(static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4];
}

TEST(Overlay, LinesInTheFontOnATranslucentPanel) {
  const OverlayImage image = RenderOverlay({"l", "phase 3"});
  // Seven cells across for the longer line, two rows, a margin around.
  EXPECT_EQ(image.width, 7 * 8 + 8);
  EXPECT_EQ(image.height, 2 * 16 + 8);
  EXPECT_EQ(Pixel(image, 0, 0)[3], 0xB0) << "the panel lets the picture show through";
  EXPECT_EQ(Pixel(image, 0, 0)[0], 0);
  // The 'l' is drawn in its cell: some of its dots are ink, opaque.
  int ink = 0;
  for (int y = 4; y < 20; ++y) {
    for (int x = 4; x < 12; ++x) ink += Pixel(image, x, y)[3] == 0xFF ? 1 : 0;
  }
  EXPECT_GT(ink, 8);
  EXPECT_EQ(Pixel(image, 4 + 8 * 3, 4)[3], 0xB0) << "past the line's end only the panel";
}

TEST(Overlay, NoLinesNoImage) { EXPECT_EQ(RenderOverlay({}), OverlayImage{}); }

TEST(Overlay, SitsInsideThePicturesCornerAtAWholeScale) {
  EXPECT_EQ(OverlayPlace({0, 0, 640, 480}, {64, 40}), (Rect{8, 8, 64, 40}));
  EXPECT_EQ(OverlayPlace({240, 0, 1440, 1080}, {64, 40}), (Rect{256, 16, 128, 80}));
}

}  // namespace
}  // namespace ironbars::host
