// The opening scene's feedback picture.
#include "scenes/opening/opening_frame.h"

#include <algorithm>

#include "assets/lettering_texture.h"
#include "assets/noise_table.h"
#include "platform/bits.h"
#include "raster/edge_walker.h"
#include "raster/span_filler.h"

namespace ironbars::scenes::opening {

namespace {

using platform::kScreenHeight;
using platform::kScreenWidth;

constexpr uint8_t kBackground = 1;

// The noise groups: four adjacent pixels each, as (row, first column).
struct NoiseTarget {
  size_t row;
  size_t column;
};
constexpr std::array<NoiseTarget, 8> kNoiseTargets{
    {{102, 162}, {102, 166}, {103, 160}, {103, 168}, {105, 162}, {105, 166}, {107, 162}, {107, 166}}};

// floor((a + b) / 2) from a 9-bit sum, as the original's add-then-rotate-
// through-carry did.
constexpr uint8_t Average(uint8_t a, uint8_t b) { return static_cast<uint8_t>((unsigned{a} + unsigned{b}) >> 1); }

// The decay and clamp of an even column's average: the trail colours 1-80
// lose 2, averages between the trails and the lettering light up as 80, and
// the lettering's own range (130 up) falls to the background.
constexpr uint8_t EvenColumnColour(uint8_t a) {
  if (a >= 3 && a <= 82) return static_cast<uint8_t>(a - 2);
  if (a >= 83 && a <= 129) return 80;
  return kBackground;
}
// The odd column's, one step gentler.
constexpr uint8_t OddColumnColour(uint8_t a) {
  if (a >= 2 && a <= 81) return static_cast<uint8_t>(a - 1);
  if (a >= 82 && a <= 128) return 80;
  return kBackground;
}

// The two mappings as tables, indexed by the final average.
template <uint8_t (*Colour)(uint8_t)>
constexpr std::array<uint8_t, 256> MakeColourTable() {
  std::array<uint8_t, 256> table{};
  for (size_t a = 0; a < table.size(); ++a) table[a] = Colour(static_cast<uint8_t>(a));
  return table;
}
constexpr std::array<uint8_t, 256> kEvenColumnColours = MakeColourTable<EvenColumnColour>();
constexpr std::array<uint8_t, 256> kOddColumnColours = MakeColourTable<OddColumnColour>();

uint32_t ReadLittleEndian32(std::span<const uint8_t> bytes, size_t at) {
  return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
         uint32_t{bytes[at + 3]} << 24;
}

void WriteLittleEndian32(std::span<uint8_t> bytes, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = LowByte(value >> (8 * i));
}

}  // namespace

void MagnifyPicture(std::span<const uint8_t, platform::kBlockBytes> frame, Block work) {
  // Every eighth output row and column repeats its predecessor's source, so
  // rows 12-187 and columns 20-300 are stretched over the screen.
  std::array<size_t, kScreenWidth> sourceColumn{};
  for (size_t c = 0; c < kScreenWidth; ++c) sourceColumn[c] = 20 + c - c / 8;
  for (size_t r = 0; r < kScreenHeight; ++r) {
    const size_t sourceRow = (12 + r - r / 8) * kScreenWidth;
    const size_t targetRow = r * kScreenWidth;
    for (size_t c = 0; c < kScreenWidth; ++c) {
      work[targetRow + c] = frame[sourceRow + sourceColumn[c]];
    }
  }
}

void AddCentreNoise(Block work, uint16_t& noisePhase, std::span<const uint8_t, kNoiseTableBytes> noise) {
  noisePhase = WrapAdd<uint16_t>(noisePhase, 5);
  const size_t offset = noisePhase & 252u;  // a multiple of 4, 0-252
  for (size_t i = 0; i < kNoiseTargets.size(); ++i) {
    // The group's four pixels as one little-endian word: each pixel gains a
    // noise byte plus the carry out of the pixel to its left.
    const size_t at = kNoiseTargets[i].row * kScreenWidth + kNoiseTargets[i].column;
    const uint32_t sum = WrapAdd(ReadLittleEndian32(work, at), ReadLittleEndian32(noise, offset + 4 * i));
    WriteLittleEndian32(work, at, sum);
  }
}

void FilterPicture(std::span<const uint8_t, platform::kBlockBytes> work, Block frame) {
  // Neighbours are taken in the linear picture: left of column 0 is column
  // 319 of the row above, right of column 319 is column 0 of the row below.
  // Only one read leaves the picture: the upper-left neighbour of row 1's
  // column 0, which wraps to the block's last byte.
  const uint8_t* w = work.data();
  for (size_t row = 1; row <= 198; ++row) {
    for (size_t p = row * kScreenWidth; p < (row + 1) * kScreenWidth; p += 2) {
      // Even column: weights 1/128 (upper-left, upper), 1/64, 1/32, 1/16,
      // 1/8, 1/4 and 1/2 (lower-right), the pixel itself left out.
      uint8_t even = p == kScreenWidth ? work[platform::kBlockBytes - 1] : w[p - kScreenWidth - 1];
      even = Average(even, w[p - kScreenWidth]);
      even = Average(even, w[p - kScreenWidth + 1]);
      even = Average(even, w[p - 1]);
      even = Average(even, w[p + 1]);
      even = Average(even, w[p + kScreenWidth - 1]);
      even = Average(even, w[p + kScreenWidth]);
      even = Average(even, w[p + kScreenWidth + 1]);
      // Odd column: upper 1/8, left 1/8, right 1/4, lower 1/2.
      const size_t q = p + 1;
      uint8_t odd = w[q - kScreenWidth];
      odd = Average(odd, w[q - 1]);
      odd = Average(odd, w[q + 1]);
      odd = Average(odd, w[q + kScreenWidth]);
      frame[p] = kEvenColumnColours[even];
      frame[q] = kOddColumnColours[odd];
    }
  }
}

void OpeningFrame::ComposeOpeningFrame(Block frameBuffer, Block workBuffer) {
  MagnifyPicture(frameBuffer, workBuffer);
  // One whole read of the countdown; only its sign matters.
  if (clock_.FrameCountdown >= 0) AddCentreNoise(workBuffer, state.NoisePhase, assets::NoiseTable);
  FilterPicture(workBuffer, frameBuffer);
  for (size_t row = 0; row < kScreenHeight; ++row) {
    frameBuffer[row * kScreenWidth] = kBackground;
    frameBuffer[row * kScreenWidth + kScreenWidth - 1] = kBackground;
  }
  raster::WalkOpeningQuad(camera_.ScreenCorners, quadCorners_, edgeTables_);
  raster::FillTexturedSpans(assets::LetteringTexture, frameBuffer.first<raster::kPictureBytes>(), camera_.ScreenCorners,
                            edgeTables_);
  std::fill_n(frameBuffer.begin(), kScreenWidth, kBackground);
  pc_.CopyToScreen(frameBuffer.first<platform::kScreenBytes>());
}

}  // namespace ironbars::scenes::opening
