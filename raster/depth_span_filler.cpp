#include "raster/depth_span_filler.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "raster/fixed_point.h"
#include "raster/textured_row.h"

namespace ironbars::raster {

namespace {

constexpr int32_t kLastDepthRow = kScreenRows;  // rows top ... bottom - 1 with bottom at most 200
constexpr uint8_t kDepthFractionStart = 127;

// The row range of a face from its corners' y. The original took the low 16
// bits; a corner beyond +-32,767 (near the camera) would wrap there, so the
// whole value is used, which is the same for every corner within range.
struct RowRange {
  int32_t top;
  int32_t bottom;
};
// False when the face covers no row of the screen.
[[nodiscard]] bool FaceRows(const FaceCornerList& corners, RowRange& range) {
  const auto [lowest, highest] =
      std::minmax_element(corners.begin(), corners.end(), [](FacePoint a, FacePoint b) { return a.y < b.y; });
  range.top = RowOf(lowest->y);
  range.bottom = RowOf(highest->y);
  if (range.top < 0) range.top = 0;
  if (range.top >= kScreenRows) return false;
  if (range.bottom >= kLastDepthRow + 1) range.bottom = kLastDepthRow;
  return range.bottom - range.top > 0;
}

// The depth step per pixel, 8.8, from the row's 16-bit depth difference.
// A step that does not fit 16 bits (a face seen nearly edge-on, or a short
// row across a large depth change) is held at the largest that does, so the
// depth keeps its direction; the division never fails since n >= 1.
int16_t DepthStep(int16_t zl, int16_t zr, int64_t n) {
  const int16_t dz = WrapSub(zr, zl);
  if (dz == 0) return 0;
  const int64_t step = TruncatingDivide64(SignFilledShift(dz, 8), n);
  return static_cast<int16_t>(std::clamp<int64_t>(step, INT16_MIN, INT16_MAX));
}

// The running depth: a 16-bit whole part above a fraction byte, 24 bits.
struct RunningDepth {
  uint32_t value;  // bits 8-23 the depth, bits 0-7 the fraction
  explicit RunningDepth(int16_t z)
      : value(static_cast<uint32_t>(static_cast<uint16_t>(z)) << 8 | kDepthFractionStart) {}
  uint16_t Whole() const { return static_cast<uint16_t>(value >> 8); }
  void Step(int16_t step) { value = (value + static_cast<uint32_t>(static_cast<int32_t>(step))) & 0xFF'FFFFu; }
  // The depth n pixels on: n steps at once.
  RunningDepth After(size_t n, int16_t step) const {
    RunningDepth on = *this;
    on.value = (value + static_cast<uint32_t>(n) * static_cast<uint32_t>(static_cast<int32_t>(step))) & 0xFF'FFFFu;
    return on;
  }
  // Across k (zero or negative) clipped pixels: the whole part less
  // (k step) >> 8. Formed in 64 bits, so the advance is exact however far
  // the span reaches left of the screen; k = 0 leaves the depth as it is.
  void Advance(int64_t k, int16_t step) {
    const auto advance = static_cast<uint16_t>(static_cast<uint64_t>((k * step) >> 8));
    const auto whole = static_cast<uint16_t>(Whole() - advance);
    value = static_cast<uint32_t>(whole) << 8 | (value & 0xFFu);
  }
};

uint16_t ReadDepth(std::span<const uint8_t, kDepthBufferBytes> depth, size_t at) {
  return static_cast<uint16_t>(depth[at] | depth[at + 1] << 8);
}
void WriteDepth(std::span<uint8_t, kDepthBufferBytes> depth, size_t at, uint16_t z) {
  depth[at] = static_cast<uint8_t>(z & 0xFF);
  depth[at + 1] = static_cast<uint8_t>(z >> 8);
}

// The offset of the entry one pixel on along the row, within the row's half.
size_t NextEntry(size_t at) {
  const size_t half = at & platform::kBlockBytes;
  return half + ((at - half + 2) % platform::kBlockBytes);
}

// What a row's pixels start from: `pixels` pixels of row r from the span's
// first, the depth running across the row from its left entry, stepped over
// the span's whole width and moved past the pixels clipped on the left.
struct DepthRow {
  size_t pixel;  // the first pixel's offset in the frame block
  size_t entry;  // its depth entry's offset in the depth buffer
  int64_t pixels;
  RunningDepth depth;
  int16_t step;
};

DepthRow PrepareDepthRow(const EdgeTables& tables, int32_t r, const ClippedSpan& span, int64_t pixels) {
  const auto row = static_cast<size_t>(r);
  const int16_t step = DepthStep(tables.left.depth[row], tables.right.depth[row], span.pixels);
  RunningDepth z(tables.left.depth[row]);
  z.Advance(span.skipped, step);
  return {row * platform::kScreenWidth + span.column, DepthOffset(r, static_cast<int32_t>(span.column)), pixels, z,
          step};
}

// The first pixel offset a band does not own: the next band's first row, or
// past the frame block for the last band.
size_t PixelLimit(RowBand band) {
  return band.end < kScreenRows ? static_cast<size_t>(band.end) * platform::kScreenWidth : platform::kBlockBytes;
}

// A flat row's span reduced to its extra pixel, `count` pixels on: column
// 320 of row r, which is column 0 of row r + 1.
DepthRow ExtraPixel(const DepthRow& row, int32_t r, int64_t count) {
  return {row.pixel + static_cast<size_t>(count), DepthOffset(r, kScreenColumns), 1,
          row.depth.After(static_cast<size_t>(count), row.step), row.step};
}

// The reference loop: each pixel is drawn only where it is at least as near
// as the depth buffer's entry, which then takes its depth. `nextColour`
// gives each pixel's colour in turn, drawn or not.
template <typename NextColour>
void DrawNearerPixelsOneByOne(std::span<uint8_t, platform::kBlockBytes> target,
                              std::span<uint8_t, kDepthBufferBytes> depthBuffer, DepthRow row, NextColour nextColour) {
  size_t pixel = row.pixel;
  size_t entry = row.entry;
  for (int64_t i = 0; i < row.pixels; ++i) {
    const uint8_t colour = nextColour();
    if (ReadDepth(depthBuffer, entry) >= row.depth.Whole()) {
      WriteDepth(depthBuffer, entry, row.depth.Whole());
      target[pixel] = colour;
    }
    row.depth.Step(row.step);
    ++pixel;
    entry = NextEntry(entry);
  }
}

// The depth of a group of kLanes pixels, lane k the group's first pixel's
// depth plus k steps, as the running depth's whole part and fraction byte
// in 16-bit lanes: a group on adds kLanes steps, the fraction's carry going
// into the whole part. Modulo 2^24, as the running depth. A step s is
// 256 (s >> 8) + (s & 0xFF), so k steps are formed from the two parts
// without a 32-bit product.
class DepthLanes {
 public:
  DepthLanes(RunningDepth start, int16_t step) {
    const auto whole = static_cast<uint16_t>(start.value >> 8);
    const auto fraction = static_cast<uint16_t>(start.value & 0xFF);
    const auto stepWhole = static_cast<uint16_t>(step >> 8);
    const auto stepFraction = static_cast<uint16_t>(step & 0xFF);
    for (size_t k = 0; k < kLanes; ++k) {
      const uint16_t lane = kLaneNumbers[k];
      const auto sum = static_cast<uint16_t>(fraction + lane * stepFraction);  // below 256 kLanes: no carry out
      whole_[k] = static_cast<uint16_t>(whole + lane * stepWhole + (sum >> 8));
      fraction_[k] = static_cast<uint16_t>(sum & 0xFF);
    }
    const auto groupFraction = static_cast<uint16_t>(kLanes * stepFraction);
    groupWhole_ = static_cast<uint16_t>(kLanes * stepWhole + (groupFraction >> 8));
    groupFraction_ = static_cast<uint16_t>(groupFraction & 0xFF);
  }
  const std::array<uint16_t, kLanes>& Whole() const { return whole_; }
  void NextGroup() {
    for (size_t k = 0; k < kLanes; ++k) {
      const auto sum = static_cast<uint16_t>(fraction_[k] + groupFraction_);
      whole_[k] = static_cast<uint16_t>(whole_[k] + groupWhole_ + (sum >> 8));
      fraction_[k] = static_cast<uint16_t>(sum & 0xFF);
    }
  }

 private:
  std::array<uint16_t, kLanes> whole_{};
  std::array<uint16_t, kLanes> fraction_{};
  uint16_t groupWhole_ = 0;
  uint16_t groupFraction_ = 0;
};

// How much of the buffers a group may touch: its whole kLanes pixels and
// entries (lanes past the run read and written back unchanged), or, where
// the entries' half ends inside the group, only the run's.
enum class GroupReach : uint8_t { kWholeGroup, kRunOnly };

// Runs shorter than this are drawn pixel by pixel: below it the lanes'
// set-up costs more than it saves (measured on the model scene's rows).
constexpr size_t kShortRun = 16;

// The fast loop's depth test of a group of kLanes entries from `entries`,
// their depths in `depths`: a lane is drawn where it lies in the run (below
// `count`) and is nearer or as near, and then takes its new depth (a
// select, not a branch); `drawn` gets each lane's mask, all ones where
// drawn. The entries are 16-bit little-endian values, read as this host
// keeps them in memory.
static_assert(std::endian::native == std::endian::little, "the depth entries are read as the host's 16-bit values");
// False when no lane is drawn.
template <GroupReach kReach>
bool TestGroup(uint8_t* entries, size_t count, const DepthLanes& depths, std::array<uint8_t, kLanes>& drawn) {
  const size_t reach = kReach == GroupReach::kWholeGroup ? kLanes : count;
  std::array<uint16_t, kLanes> entry{};
  std::memcpy(entry.data(), entries, 2 * reach);
  const std::array<uint16_t, kLanes>& z = depths.Whole();
  const auto lanes = static_cast<uint16_t>(count);
  uint16_t any = 0;
  for (size_t k = 0; k < kLanes; ++k) {
    const auto mask =
        static_cast<uint16_t>(LaneMask<uint16_t>(kLaneNumbers[k] < lanes) & LaneMask<uint16_t>(entry[k] >= z[k]));
    entry[k] = static_cast<uint16_t>((z[k] & mask) | (entry[k] & ~mask));
    drawn[k] = static_cast<uint8_t>(mask);
    any = static_cast<uint16_t>(any | mask);
  }
  std::memcpy(entries, entry.data(), 2 * reach);
  return any != 0;
}

// A run too short for the lanes' set-up to pay, pixel by pixel: the depth
// test and the running depth as the reference has them, the entries one
// unbroken run. `colourAt()` gives each pixel's colour in turn.
template <typename ColourAt>
void DrawShortRunOneByOne(uint8_t* pixels, uint8_t* entries, size_t count, uint32_t value, int16_t step,
                          ColourAt colourAt) {
  const auto stepBits = static_cast<uint32_t>(static_cast<int32_t>(step));
  for (size_t k = 0; k < count; ++k) {
    const uint8_t colour = colourAt();
    const auto z = static_cast<uint16_t>(value >> 8);
    uint16_t held = 0;
    std::memcpy(&held, entries + 2 * k, 2);
    if (held >= z) {
      std::memcpy(entries + 2 * k, &z, 2);
      pixels[k] = colour;
    }
    value += stepBits;
  }
}

// The fast loop: the same pixels kLanes at a time. The entries run on two
// bytes a pixel to their half's end and go on at its start, so a row's
// entries are one or two unbroken runs, each drawn in groups from its first
// pixel (or pixel by pixel when short). Of `colours`: Start(i) puts the
// colours at the row's pixel i; Draw<reach>(pixels, drawn, count) draws the
// next `count` pixels where `drawn` says and moves on past them; Skip()
// moves on a group without drawing; DrawShortRun(pixels, entries, count, depth, step, i) draws a short run
// from the row's pixel i. A whole group's pixels always lie in the frame
// block (a row's last pixel is at most 64,000); a group reaches past its run
// only below `limit`, the first pixel offset of the next band's rows.
template <typename Colours>
void DrawNearerPixelsInLanes(std::span<uint8_t, platform::kBlockBytes> target,
                             std::span<uint8_t, kDepthBufferBytes> depthBuffer, const DepthRow& row, size_t limit,
                             Colours& colours) {
  static_assert(platform::kScreenBytes + 1 + kLanes <= platform::kBlockBytes);
  // The row's values as locals, so that they stay in registers: the byte
  // stores below could alias a struct in memory.
  const RunningDepth depth = row.depth;
  const int16_t step = row.step;
  uint8_t* const pixel = target.data() + row.pixel;
  std::array<uint8_t, kLanes> drawn{};
  const size_t half = row.entry & platform::kBlockBytes;
  size_t entry = row.entry - half;  // within the half
  const auto pixels = static_cast<size_t>(row.pixels);
  for (size_t done = 0; done < pixels;) {
    const size_t run = std::min(pixels - done, (platform::kBlockBytes - entry) / 2);
    uint8_t* const first = pixel + done;
    uint8_t* const entries = depthBuffer.data() + half + entry;
    if (run < kShortRun) {
      colours.DrawShortRun(first, entries, run, depth.After(done, step).value, step, done);
    } else {
      DepthLanes depths(depth.After(done, step), step);
      colours.Start(done);
      for (size_t i = 0; i < run; i += kLanes) {
        const size_t count = std::min(kLanes, run - i);
        // A group the depth test rejects whole (the face behind what is
        // drawn) leaves its pixels alone, where its colours cost more to
        // form than the test (the texels; a flat colour costs nothing).
        if (entry + 2 * (i + kLanes) <= platform::kBlockBytes && row.pixel + done + i + kLanes <= limit) {
          if (TestGroup<GroupReach::kWholeGroup>(entries + 2 * i, count, depths, drawn) ||
              !Colours::kSkipsHiddenGroups) {
            colours.template Draw<GroupReach::kWholeGroup>(first + i, drawn, count);
          } else {
            colours.Skip();
          }
        } else if (TestGroup<GroupReach::kRunOnly>(entries + 2 * i, count, depths, drawn) ||
                   !Colours::kSkipsHiddenGroups) {
          colours.template Draw<GroupReach::kRunOnly>(first + i, drawn, count);
        } else {
          colours.Skip();
        }
        if (i + kLanes < run) depths.NextGroup();  // most rows are one group
      }
    }
    done += run;
    entry = 0;
  }
}

// A group's colours merged into its pixels under the mask, lanes not drawn
// written back unchanged: the whole group's pixels or only the run's.
// `colourAt(k)` is lane k's colour.
template <GroupReach kReach, typename ColourAt>
void DrawUnderMask(uint8_t* pixels, ColourAt colourAt, const std::array<uint8_t, kLanes>& drawn, size_t count) {
  const size_t reach = kReach == GroupReach::kWholeGroup ? kLanes : count;
  std::array<uint8_t, kLanes> pixel{};
  std::memcpy(pixel.data(), pixels, reach);
  for (size_t k = 0; k < kLanes; ++k) {
    pixel[k] = static_cast<uint8_t>((colourAt(k) & drawn[k]) | (pixel[k] & ~drawn[k]));
  }
  std::memcpy(pixels, pixel.data(), reach);
}

// The colours of a flat span's pixels: all one.
struct FlatColours {
  static constexpr bool kSkipsHiddenGroups = false;
  explicit FlatColours(uint8_t value) : colour(value) {}
  void Start(size_t /*pixel*/) {}
  void Skip() {}
  template <GroupReach kReach>
  void Draw(uint8_t* pixels, const std::array<uint8_t, kLanes>& drawn, size_t count) const {
    const uint8_t c = colour;  // a local: the byte stores could alias the member
    DrawUnderMask<kReach>(
        pixels, [c](size_t /*lane*/) { return c; }, drawn, count);
  }
  void DrawShortRun(uint8_t* pixels, uint8_t* entries, size_t count, uint32_t value, int16_t step,
                    size_t /*pixel*/) const {
    const uint8_t c = colour;
    DrawShortRunOneByOne(pixels, entries, count, value, step, [c] { return c; });
  }
  uint8_t colour;
};

// The colours of a textured span's pixels: a group's texels read from the
// offsets formed in lanes (TexelLanes) and merged where the group's mask
// says, a short run's read one by one as the position steps.
class TexturedColours {
 public:
  static constexpr bool kSkipsHiddenGroups = true;
  TexturedColours(std::span<const uint8_t, kTextureBytes> texture, const TexturedRow& row)
      : texture_(texture), row_(row), lanes_(texture, row.column, row.line, row.du, row.dv) {}
  void Start(size_t i) {
    lanes_ = TexelLanes(texture_, PositionAfter(row_.column, i, row_.du), PositionAfter(row_.line, i, row_.dv), row_.du,
                        row_.dv);
  }
  void DrawShortRun(uint8_t* pixels, uint8_t* entries, size_t count, uint32_t value, int16_t step, size_t i) {
    uint16_t column = PositionAfter(row_.column, i, row_.du);
    uint16_t line = PositionAfter(row_.line, i, row_.dv);
    const auto du = static_cast<uint16_t>(row_.du);
    const auto dv = static_cast<uint16_t>(row_.dv);
    const std::span<const uint8_t, kTextureBytes> texture = texture_;
    DrawShortRunOneByOne(pixels, entries, count, value, step, [&] {
      const uint8_t texel = Texel(texture, column, line);
      column = WrapAdd(column, du);
      line = WrapAdd(line, dv);
      return texel;
    });
  }
  void Skip() { lanes_.Skip(); }
  template <GroupReach kReach>
  void Draw(uint8_t* pixels, const std::array<uint8_t, kLanes>& drawn, size_t count) {
    lanes_.Next(texels_, count);
    DrawUnderMask<kReach>(
        pixels, [this](size_t k) { return texels_[k]; }, drawn, count);
  }

 private:
  std::span<const uint8_t, kTextureBytes> texture_;
  TexturedRow row_;
  TexelLanes lanes_;
  std::array<uint8_t, kLanes> texels_{};
};

}  // namespace

RowBand BandOfRows(size_t index, size_t count) {
  const auto rows = static_cast<size_t>(kScreenRows);
  return {static_cast<int32_t>(rows * index / count), static_cast<int32_t>(rows * (index + 1) / count)};
}

int32_t LastTableRow(RowBand band) { return band.end < kScreenRows ? band.end - 1 : kTableRows - 1; }

TableRows RowsRead(RowBand band) { return {std::max(band.first - 1, 0), LastTableRow(band)}; }

bool FaceReachesBand(const FaceCornerList& corners, RowBand band) {
  const auto [lowest, highest] =
      std::minmax_element(corners.begin(), corners.end(), [](FacePoint a, FacePoint b) { return a.y < b.y; });
  return RowOf(highest->y) >= band.first - 1 && RowOf(lowest->y) <= LastTableRow(band);
}

void FillTexturedDepthSpans(std::span<const uint8_t, kTextureBytes> texture,
                            std::span<uint8_t, platform::kBlockBytes> target,
                            std::span<uint8_t, kDepthBufferBytes> depthBuffer, const FaceCornerList& corners,
                            const EdgeTables& tables, PixelLoops loops, RowBand band) {
  RowRange range{};
  if (!FaceRows(corners, range)) return;
  // A textured span stays within its row: the band's rows are all it draws.
  const size_t limit = PixelLimit(band);
  for (int32_t r = std::max(range.top, band.first); r < std::min(range.bottom, band.end); ++r) {
    TexturedRow textured{};
    if (!PrepareTexturedRow(tables, static_cast<size_t>(r), CentreCorrection::kSixteenth, textured)) continue;
    const DepthRow row = PrepareDepthRow(tables, r, textured.span, textured.span.count);
    if (loops == PixelLoops::kReference) {
      DrawNearerPixelsOneByOne(target, depthBuffer, row, [&] {
        const uint8_t texel = Texel(texture, textured.column, textured.line);
        StepTexture(textured);
        return texel;
      });
    } else {
      TexturedColours texels(texture, textured);
      DrawNearerPixelsInLanes(target, depthBuffer, row, limit, texels);
    }
  }
}

void FillFlatDepthSpans(std::span<uint8_t, platform::kBlockBytes> target,
                        std::span<uint8_t, kDepthBufferBytes> depthBuffer, const FaceCornerList& corners,
                        const EdgeTables& tables, uint8_t colour, PixelLoops loops, RowBand band) {
  RowRange range{};
  if (!FaceRows(corners, range)) return;
  const size_t limit = PixelLimit(band);
  // The row above the band: only its span's extra pixel can fall on the
  // band's first row.
  for (int32_t r = std::max(range.top, band.first - 1); r < std::min(range.bottom, band.end); ++r) {
    const auto row = static_cast<size_t>(r);
    ClippedSpan span{};
    if (!ClipSpan(tables.left.x[row], tables.right.x[row], span)) continue;
    // count + 1 pixels: the span includes its right end, which at the
    // screen's edge is column 0 of the next row (past the picture on row 199).
    DepthRow depthRow = PrepareDepthRow(tables, r, span, span.count + 1);
    const bool reachesNextRow = span.column + static_cast<size_t>(span.count) == platform::kScreenWidth;
    if (r < band.first) {
      if (!reachesNextRow) continue;
      depthRow = ExtraPixel(depthRow, r, span.count);
    } else if (reachesNextRow && r + 1 == band.end && band.end < kScreenRows) {
      depthRow.pixels = span.count;  // the extra pixel is the next band's
    }
    if (loops == PixelLoops::kReference) {
      DrawNearerPixelsOneByOne(target, depthBuffer, depthRow, [colour] { return colour; });
    } else {
      FlatColours colours(colour);
      DrawNearerPixelsInLanes(target, depthBuffer, depthRow, limit, colours);
    }
  }
}

}  // namespace ironbars::raster
