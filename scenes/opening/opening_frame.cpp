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
// The colour maps on the complement c of the final average, in lanes. The
// odd column's map is the even column's one step on: OddColumnColour(a) =
// EvenColumnColour(a + 1). With t = a - 2 (wrapping), the trail colours 3-82
// are t = 1-80, the averages that light up (83-129) t = 81-127, and
// everything else, the lettering's range and 0-2, is t as a signed byte at
// most 0. With w = t + 128 (a = 255 - c, so w = 125 - c for the even column,
// 126 - c for the odd), those are w - 128 where w is 129 or more, and the
// rest saturates to 0; then the clamp to 80, and the background, 1, for what
// came to 0. No compare or select: a subtraction, a saturating subtraction,
// a minimum and a maximum.
constexpr uint8_t ColourOfComplement(uint8_t c, uint8_t bias) {
  const auto w = static_cast<uint8_t>(bias - c);
  const auto t = static_cast<uint8_t>(w > 128 ? w - 128 : 0);
  return std::max<uint8_t>(std::min<uint8_t>(t, 80), kBackground);
}
constexpr uint8_t kEvenBias = 125;
constexpr uint8_t kOddBias = 126;
static_assert(
    [] {
      for (unsigned a = 0; a < 256; ++a) {
        const auto v = static_cast<uint8_t>(a);
        const auto w = static_cast<uint8_t>(255 - a / 3);
        if (ColourOfComplement(Complement(v), kEvenBias) != EvenColumnColour(v) ||
            ColourOfComplement(Complement(v), kOddBias) != OddColumnColour(v) ||
            Complement(RoundedUpAverage(Complement(v), Complement(w))) != Average(v, w)) {
          return false;
        }
      }
      return true;
    }(),
    "the lanes' forms agree with the reference's");

constexpr size_t kHalfWidth = kScreenWidth / 2;

// A work row split by column parity and complemented, once for the three
// output rows that read it: even[j] = ~row[2j], odd[1 + j] = ~row[2j + 1].
// Around them the neighbours the linear picture gives the row's ends: odd[0]
// is the byte left of column 0 (column 319 of the row above; above row 0 the
// block's last byte), even[160] the byte right of column 319 (column 0 of
// the row below).
struct SplitRow {
  std::array<uint8_t, kHalfWidth + 1> even;
  std::array<uint8_t, kHalfWidth + 1> odd;
};

[[gnu::always_inline]] inline void SplitWorkRow(std::span<const uint8_t, platform::kBlockBytes> work, size_t row,
                                                SplitRow& split) {
  const size_t first = row * kScreenWidth;
  const uint8_t* w = work.data() + first;
  for (size_t j = 0; j < kHalfWidth; ++j) {
    split.even[j] = Complement(w[2 * j]);
    split.odd[j + 1] = Complement(w[2 * j + 1]);
  }
  split.odd[0] = Complement(work[first == 0 ? platform::kBlockBytes - 1 : first - 1]);
  split.even[kHalfWidth] = Complement(work[first + kScreenWidth]);  // below row 199: byte 64,000, never used
}

// One output row from the split rows above, at and below it, kLanes even
// and kLanes odd columns at a time, each chain only in its own columns.
// Even column 2j's neighbours: upper-left odd[j] of the row above (the odd
// column left of it), upper even[j], upper-right odd[j + 1], left and right
// odd[j] and odd[j + 1] of its own row, and the row below's three as above;
// odd column 2j + 1's: upper odd[j + 1], left even[j], right even[j + 1],
// lower odd[j + 1] below.
[[gnu::always_inline]] inline void FilterSplitRows(const SplitRow& above, const SplitRow& here, const SplitRow& below,
                                                   uint8_t* out) {
  using raster::kLanes;
  static_assert(kHalfWidth % kLanes == 0);
  for (size_t j = 0; j < kHalfWidth; j += kLanes) {
    std::array<uint8_t, kLanes> even{};
    std::array<uint8_t, kLanes> odd{};
    for (size_t k = 0; k < kLanes; ++k) {
      const size_t i = j + k;
      uint8_t e = RoundedUpAverage(above.odd[i], above.even[i]);
      e = RoundedUpAverage(e, above.odd[i + 1]);
      e = RoundedUpAverage(e, here.odd[i]);
      e = RoundedUpAverage(e, here.odd[i + 1]);
      e = RoundedUpAverage(e, below.odd[i]);
      e = RoundedUpAverage(e, below.even[i]);
      e = RoundedUpAverage(e, below.odd[i + 1]);
      uint8_t o = RoundedUpAverage(above.odd[i + 1], here.even[i]);
      o = RoundedUpAverage(o, here.even[i + 1]);
      o = RoundedUpAverage(o, below.odd[i + 1]);
      even[k] = ColourOfComplement(e, kEvenBias);
      odd[k] = ColourOfComplement(o, kOddBias);
    }
    for (size_t k = 0; k < kLanes; ++k) {
      out[2 * (j + k)] = even[k];
      out[2 * (j + k) + 1] = odd[k];
    }
  }
}

// The fast filter: each work row split once into a ring of four, which
// stays in the first-level cache, and rows 1-198 filtered from it. A row is
// split a row ahead of its first use: the filter's loads straddle the
// split's stores, and a load that needs two stores still in flight waits for
// them to reach the cache.
IRONBARS_WIDENING_LOOP void FilterInLanes(std::span<const uint8_t, platform::kBlockBytes> work, Block frame) {
  constexpr size_t kRing = 4;
  std::array<SplitRow, kRing> ring{};
  for (size_t row = 0; row < 3; ++row) SplitWorkRow(work, row, ring[row]);
  for (size_t row = 1; row <= 198; ++row) {
    if (row + 2 < kScreenHeight) SplitWorkRow(work, row + 2, ring[(row + 2) % kRing]);
    FilterSplitRows(ring[(row - 1) % kRing], ring[row % kRing], ring[(row + 1) % kRing],
                    frame.data() + row * kScreenWidth);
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

void OpeningFrame::ComposeOpeningFrame(Block frameBuffer, Block workBuffer, raster::PixelLoops loops) {
  MagnifyPicture(frameBuffer, workBuffer, loops);
  // One whole read of the countdown; only its sign matters.
  if (clock_.FrameCountdown >= 0) AddCentreNoise(workBuffer, state.NoisePhase, assets::NoiseTable);
  FilterPicture(workBuffer, frameBuffer, loops);
  for (size_t row = 0; row < kScreenHeight; ++row) {
    frameBuffer[row * kScreenWidth] = kBackground;
    frameBuffer[row * kScreenWidth + kScreenWidth - 1] = kBackground;
  }
  raster::WalkOpeningQuad(camera_.ScreenCorners, quadCorners_, edgeTables_);
  raster::FillTexturedSpans(assets::LetteringTexture, frameBuffer.first<raster::kPictureBytes>(), camera_.ScreenCorners,
                            edgeTables_, loops);
  std::fill_n(frameBuffer.begin(), kScreenWidth, kBackground);
  pc_.CopyToScreen(frameBuffer.first<platform::kScreenBytes>());
}

}  // namespace ironbars::scenes::opening
