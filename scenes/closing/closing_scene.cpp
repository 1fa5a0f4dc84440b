#include "scenes/closing/closing_scene.h"

#include <algorithm>
#include <vector>

#include "assets/logo_picture.h"
#include "platform/ports.h"
#include "runtime/palette.h"

namespace ironbars::scenes::closing {

namespace {
using platform::kScreenWidth;

constexpr uint8_t kAlive = 6;
constexpr uint8_t kFullComponent = 63;
constexpr uint8_t kWhiteStep = 3;
constexpr int kWhiteSteps = 21;
constexpr uint8_t kLastLogoEntry = 11;
constexpr uint8_t kDarkestGrey = 19;  // entry 11's grey: 63 - 4 * 11
constexpr size_t kFadedEntries = 14;
}  // namespace

namespace {

// The reference pass, cell by cell. The screen is one flat run of bytes:
// column 0's left neighbour is the last pixel of the row above, column
// 319's right one the first of the row below.
void MeltOneByOne(std::span<const uint8_t, platform::kBlockBytes> screen,
                  std::span<uint8_t, platform::kBlockBytes> next) {
  for (size_t p = kMeltFirst; p < kMeltEnd; ++p) {
    unsigned count = 0;
    for (const size_t row : {p - kScreenWidth, p, p + kScreenWidth}) {
      count += (screen[row - 1] >= kAlive) + (screen[row] >= kAlive) + (screen[row + 1] >= kAlive);
    }
    next[p] = MeltTable[count];
  }
}

// The fast pass: rows 50-199 as one flat run taken a stretch at a time.
// A cell's count is the sum of its three columns' counts, so each stretch
// first counts the live cells of every column (the cell above, itself and
// the one below) and then adds each cell's three columns, both in vector
// lanes. The count's value is looked up as compares and exclusive ors: a
// count differs from its value in at most one of the table's entries.
IRONBARS_WIDENING_LOOP void MeltInLanes(std::span<const uint8_t, platform::kBlockBytes> screen,
                                        std::span<uint8_t, platform::kBlockBytes> next) {
  constexpr size_t kStretch = 2400;  // 20 stretches of 7.5 rows, in the first-level cache
  static_assert((kMeltEnd - kMeltFirst) % kStretch == 0);
  // Column counts of cells p - 1 .. p + kStretch.
  std::array<uint8_t, kStretch + 2> columns{};
  const uint8_t* cells = screen.data();
  for (size_t p = kMeltFirst; p < kMeltEnd; p += kStretch) {
    const uint8_t* above = cells + p - 1 - kScreenWidth;
    const uint8_t* here = cells + p - 1;
    const uint8_t* below = cells + p - 1 + kScreenWidth;
    for (size_t k = 0; k < columns.size(); ++k) {
      columns[k] = static_cast<uint8_t>((above[k] >= kAlive) + (here[k] >= kAlive) + (below[k] >= kAlive));
    }
    uint8_t* out = next.data() + p;
    for (size_t k = 0; k < kStretch; ++k) {
      const auto count = static_cast<uint8_t>(columns[k] + columns[k + 1] + columns[k + 2]);
      uint8_t flips = 0;
      for (uint8_t n = 0; n < MeltTable.size(); ++n) {
        if (MeltTable[n] == n) continue;
        flips |= static_cast<uint8_t>(raster::LaneMask<uint8_t>(count == n) & (MeltTable[n] ^ n));
      }
      out[k] = static_cast<uint8_t>(count ^ flips);
    }
  }
}

}  // namespace

void MeltPass(std::span<const uint8_t, platform::kBlockBytes> screen, std::span<uint8_t, platform::kBlockBytes> next,
              raster::PixelLoops loops) {
  if (loops == raster::PixelLoops::kReference) {
    MeltOneByOne(screen, next);
  } else {
    MeltInLanes(screen, next);
  }
}

void ClosingScene::RunClosingScene(std::span<uint8_t, platform::kBlockBytes> workBuffer) {
  auto& palette = state.ClosingPalette;
  // The scene starts from the palette as the DAC holds it.
  pc_.Out8(platform::port::kDacReadIndex, 0);
  for (uint8_t& component : palette) component = pc_.In8(platform::port::kDacData);

  // The last picture washes out to white, each component up by 3 a frame
  // for 21 frames.
  for (int step = 0; step < kWhiteSteps; ++step) {
    runtime::WaitForRetrace(pc_);
    for (uint8_t& component : palette) {
      component = static_cast<uint8_t>(std::min<unsigned>(component + kWhiteStep, kFullComponent));
    }
    runtime::UploadPalette(pc_, palette);
  }

  // The logo goes on rows 80-117; then every screen byte holding a colour
  // above 11, the logo's last entry, is cleared, so only the logo stays.
  pc_.WriteScreen(static_cast<uint32_t>(kLogoRow * kScreenWidth), assets::LogoPicture);
  std::vector<uint8_t> screen(platform::kBlockBytes, 0);
  pc_.ReadScreen(0, std::span(screen).first(platform::kScreenBytes));
  for (size_t i = 0; i < platform::kScreenBytes; ++i) {
    if (screen[i] > kLastLogoEntry) screen[i] = 0;
  }
  pc_.WriteScreen(0, std::span(screen).first(platform::kScreenBytes));

  // The logo's greys come out of the white: entry k falls toward 63 - 4k,
  // each frame writing the DAC before it takes the step.
  while (palette[3 * kLastLogoEntry] != kDarkestGrey) {
    runtime::WaitForRetrace(pc_);
    runtime::UploadPaletteEntries(pc_, palette, kLastLogoEntry + 1);
    for (size_t k = 0; k <= kLastLogoEntry; ++k) {
      const auto target = static_cast<uint8_t>(kFullComponent - 4 * k);
      if (palette[3 * k] == target) continue;
      for (size_t c = 0; c < 3; ++c) --palette[3 * k + c];
    }
  }

  // The logo holds for 280 frames.
  for (int frame = 0; frame < kHoldFrames; ++frame) runtime::WaitForRetrace(pc_);

  // The logo melts, each generation computed from the screen as the pass
  // began.
  for (int pass = 0; pass < kMeltPasses; ++pass) {
    runtime::WaitForRetrace(pc_);
    pc_.ReadScreen(0, std::span(screen).first(platform::kScreenBytes));
    std::fill(screen.begin() + platform::kScreenBytes, screen.end(), uint8_t{0});  // off-screen reads 0
    MeltPass(std::span<const uint8_t, platform::kBlockBytes>(screen), workBuffer);
    pc_.WriteScreen(static_cast<uint32_t>(kMeltFirst), workBuffer.subspan(kMeltFirst, kMeltEnd - kMeltFirst));
  }

  // The picture fades to black: its 14 entries down by 1 a frame.
  while (palette[0] != 0) {
    runtime::WaitForRetrace(pc_);
    for (size_t k = 0; k < kFadedEntries; ++k) {
      if (palette[3 * k] == 0) continue;
      for (size_t c = 0; c < 3; ++c) --palette[3 * k + c];
    }
    runtime::UploadPaletteEntries(pc_, palette, kFadedEntries);
  }
}

}  // namespace ironbars::scenes::closing
