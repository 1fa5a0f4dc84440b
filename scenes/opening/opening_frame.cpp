// The opening scene's feedback picture.
#include "scenes/opening/opening_frame.h"

#include <algorithm>
#include <cstring>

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

// The reference magnification, pixel by pixel.
void MagnifyOneByOne(std::span<const uint8_t, platform::kBlockBytes> frame, Block work) {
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

// The same in pieces: output columns 8g to 8g + 7 are source columns
// 20 + 7g to 27 + 7g, eight bytes in one copy, two pieces joined into one
// 16-byte store, and an output row whose source is its predecessor's (every
// eighth from row 8) is a copy of it.
void MagnifyInPieces(std::span<const uint8_t, platform::kBlockBytes> frame, Block work) {
  constexpr size_t kPiece = 8;
  static_assert(kScreenWidth % (2 * kPiece) == 0);
  for (size_t r = 0; r < kScreenHeight; ++r) {
    uint8_t* target = work.data() + r * kScreenWidth;
    if (r % kPiece == 0 && r > 0) {
      std::memcpy(target, target - kScreenWidth, kScreenWidth);
      continue;
    }
    const uint8_t* source = frame.data() + (12 + r - r / kPiece) * kScreenWidth + 20;
    for (size_t g = 0; g < kScreenWidth / kPiece; g += 2) {
      std::array<uint8_t, 2 * kPiece> pair{};
      std::memcpy(pair.data(), source + (kPiece - 1) * g, kPiece);
      std::memcpy(pair.data() + kPiece, source + (kPiece - 1) * (g + 1), kPiece);
      std::memcpy(target + kPiece * g, pair.data(), 2 * kPiece);
    }
  }
}

// The reference filter, pixel pair by pixel pair. Neighbours are taken in
// the linear picture: left of column 0 is column 319 of the row above,
// right of column 319 is column 0 of the row below. Only one read leaves
// the picture: the upper-left neighbour of row 1's column 0, which wraps to
// the block's last byte.
void FilterOneByOne(std::span<const uint8_t, platform::kBlockBytes> work, Block frame) {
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

// The lanes' forms of the filter's steps, all within 8 bits. A floor
// average is the complement of the rounded-up average of the complements
// (255 - ceil((510 - a - b) / 2) = floor((a + b) / 2)), and the rounded-up
// average is one vector instruction: a chain of floor averages runs on the
// complements of its inputs and is complemented once at its end.
constexpr uint8_t Complement(uint8_t a) { return static_cast<uint8_t>(~a); }
constexpr uint8_t RoundedUpAverage(uint8_t a, uint8_t b) {
  return static_cast<uint8_t>((unsigned{a} + unsigned{b} + 1) >> 1);
}
// The colour maps as compares and selects. The odd column's map is the
// even column's one step on: OddColumnColour(a) = EvenColumnColour(a + 1).
constexpr uint8_t SelectInLane(bool which, uint8_t ifTrue, uint8_t ifFalse) {
  const auto mask = raster::LaneMask<uint8_t>(which);
  return static_cast<uint8_t>((ifTrue & mask) | (ifFalse & ~mask));
}
// With t = a - 2 (wrapping), the trail colours 3-82 are t = 1-80, the
// averages that light up (83-129) t = 81-127, and everything else, the
// lettering's range and 0-2, is t as a signed byte at most 0: so the colour
// is min(t, 80) where t is positive as a signed byte, else the background.
constexpr uint8_t EvenColumnColourInLane(uint8_t a) {
  const auto t = static_cast<uint8_t>(a - 2);
  return SelectInLane(static_cast<int8_t>(t) > 0, std::min<uint8_t>(t, 80), kBackground);
}
static_assert(
    [] {
      for (unsigned a = 0; a < 256; ++a) {
        const auto v = static_cast<uint8_t>(a);
        const auto w = static_cast<uint8_t>(255 - a / 3);
        if (EvenColumnColourInLane(v) != EvenColumnColour(v) ||
            EvenColumnColourInLane(static_cast<uint8_t>(v + 1)) != OddColumnColour(v) ||
            Complement(RoundedUpAverage(Complement(v), Complement(w))) != Average(v, w)) {
          return false;
        }
      }
      return true;
    }(),
    "the lanes' forms agree with the reference's");

// The fast filter: rows 1-198 as one run of kLanes-pixel groups (63,360 =
// 1,980 x 32), each lane working out both chains and keeping its column's.
void FilterInLanes(std::span<const uint8_t, platform::kBlockBytes> work, Block frame) {
  using raster::kLanes;
  constexpr size_t kFirst = kScreenWidth;
  constexpr size_t kEnd = 199 * kScreenWidth;
  static_assert((kEnd - kFirst) % kLanes == 0 && kLanes % 2 == 0);
  const uint8_t* w = work.data();
  // A group starts on an even column: its odd lanes are the odd columns.
  constexpr std::array<uint8_t, kLanes> kOddLanes = [] {
    std::array<uint8_t, kLanes> lanes{};
    for (size_t k = 1; k < kLanes; k += 2) lanes[k] = 0xFF;
    return lanes;
  }();
  std::array<uint8_t, kLanes> upperLeft{};
  std::array<uint8_t, kLanes> out{};
  for (size_t p = kFirst; p < kEnd; p += kLanes) {
    if (p == kFirst) {
      upperLeft[0] = work[platform::kBlockBytes - 1];
      std::memcpy(upperLeft.data() + 1, w + p - kScreenWidth, kLanes - 1);
    } else {
      std::memcpy(upperLeft.data(), w + p - kScreenWidth - 1, kLanes);
    }
    const uint8_t* up = w + p - kScreenWidth;
    const uint8_t* left = w + p - 1;
    const uint8_t* right = w + p + 1;
    const uint8_t* downLeft = w + p + kScreenWidth - 1;
    for (size_t k = 0; k < kLanes; ++k) {
      // The neighbours' complements: upper-left, upper, upper-right, left,
      // right, lower-left, lower, lower-right.
      const uint8_t ul = Complement(upperLeft[k]);
      const uint8_t u = Complement(up[k]);
      const uint8_t ur = Complement(up[k + 1]);
      const uint8_t l = Complement(left[k]);
      const uint8_t r = Complement(right[k]);
      const uint8_t dl = Complement(downLeft[k]);
      const uint8_t d = Complement(downLeft[k + 1]);
      const uint8_t dr = Complement(downLeft[k + 2]);
      uint8_t even = RoundedUpAverage(ul, u);
      even = RoundedUpAverage(even, ur);
      even = RoundedUpAverage(even, l);
      even = RoundedUpAverage(even, r);
      even = RoundedUpAverage(even, dl);
      even = RoundedUpAverage(even, d);
      even = RoundedUpAverage(even, dr);
      uint8_t odd = RoundedUpAverage(u, l);
      odd = RoundedUpAverage(odd, r);
      odd = RoundedUpAverage(odd, d);
      // Complemented back, an odd lane's one step on, through one map.
      const auto chosen = static_cast<uint8_t>((Complement(odd) & kOddLanes[k]) | (Complement(even) & ~kOddLanes[k]));
      out[k] = EvenColumnColourInLane(static_cast<uint8_t>(chosen + (kOddLanes[k] & 1)));
    }
    std::memcpy(frame.data() + p, out.data(), kLanes);
  }
}

}  // namespace

void MagnifyPicture(std::span<const uint8_t, platform::kBlockBytes> frame, Block work, raster::PixelLoops loops) {
  // Every eighth output row and column repeats its predecessor's source, so
  // rows 12-187 and columns 20-300 are stretched over the screen.
  if (loops == raster::PixelLoops::kReference) {
    MagnifyOneByOne(frame, work);
  } else {
    MagnifyInPieces(frame, work);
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

void FilterPicture(std::span<const uint8_t, platform::kBlockBytes> work, Block frame, raster::PixelLoops loops) {
  if (loops == raster::PixelLoops::kReference) {
    FilterOneByOne(work, frame);
  } else {
    FilterInLanes(work, frame);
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
