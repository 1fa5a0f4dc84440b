/*
 * Turns a text description of hand-drawn glyphs and lettering lines into indexed-colour pictures:
 * the lettering texture with a procedurally drawn tile, the closing logo, and the icons. Every
 * drawing function parses the whole description afresh, inks its chosen lines as a plain mask of
 * stretched glyph cells, and then shades that mask by looking at neighbouring texels. The texture
 * gets rims, strokes and an outline; logo and icons share a plate with the letters cut out. Errors
 * travel back as "line N: ..." strings instead of exceptions, and the first one ends the work. The
 * result is a function of the text and the constants here, so regenerating from the same text
 * gives the same bytes.
 */
#include "tools/lettering_gen.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

namespace ironbars::tools {

namespace {

// Signed copies of the canvas size, so that neighbour tests such as x - 1 can go below zero
// without wrapping.
constexpr int kWidth = static_cast<int>(kLetteringColumns);
constexpr int kHeight = static_cast<int>(kLetteringRowsUsed);
constexpr int kGlyphColumns = 6;
constexpr int kGlyphRows = 8;
constexpr int kMaxCellSize = 32;  // texels a glyph's cell may span (the largest icon's need)

// The lettering greys of the start-up palette: 200 is white, 206 darkest.
constexpr uint8_t kRimLight = 200;
// The body of a stroke lies between the two rim greys; row * 4 / height stays below 4, so its
// shades end at 204 and do not run into the dark rim's 205.
constexpr uint8_t kStrokeTop = 201;
constexpr uint8_t kStrokeShades = 4;  // 201 to 204 down the stroke
constexpr uint8_t kRimDark = 205;
constexpr uint8_t kOutline = 206;

using Glyph = std::array<std::string, kGlyphRows>;

// Both ends are included: 33-66 has size 34. ParseRange refuses a last below the first, so a
// parsed range has at least one element.
struct Range {
  int first = 0;
  int last = 0;
  int Size() const { return last - first + 1; }
};

// One "line" entry of the description. The rectangle given by rows and columns must hold the ink
// and its outline; a glyph's 6 columns and 8 rows are each stretched to their own number of
// texels, so stems can be thick while the gaps between them stay narrow.
struct LineLayout {
  // Counted from 1, kept for errors that are only found while inking.
  size_t sourceLine = 0;
  std::string name;
  Range rows;
  Range columns;
  std::array<int, kGlyphColumns> cellWidths{};
  std::array<int, kGlyphRows> cellHeights{};
  // Empty texels between neighbouring glyphs, not added after the last one.
  int gap = 0;
  std::string text;
};

// Reads FIRST-LAST. The split is at the first dash, so a leading minus leaves an empty first
// number and fails; with the final order test this keeps both ends at zero or above.
bool ParseRange(const std::string& word, Range& range) {
  const size_t dash = word.find('-');
  if (dash == std::string::npos) return false;
  const char* begin = word.data();
  const auto a = std::from_chars(begin, begin + dash, range.first);
  const auto b = std::from_chars(begin + dash + 1, begin + word.size(), range.last);
  // Comparing the end pointers refuses trailing characters, such as 33-66x, which from_chars alone
  // would stop at and accept.
  return a.ec == std::errc{} && a.ptr == begin + dash && b.ec == std::errc{} && b.ptr == begin + word.size() &&
         range.first <= range.last;
}

// Reads N comma-separated sizes. Too few are refused as well as too many, since a missing one
// would leave a glyph column or row with zero texels.
template <size_t N>
bool ParseSizes(const std::string& word, std::array<int, N>& sizes) {
  std::istringstream in(word);
  std::string part;
  size_t i = 0;
  while (std::getline(in, part, ',')) {
    // Must come before the parse below, which writes to sizes[i].
    if (i == N) return false;
    const auto r = std::from_chars(part.data(), part.data() + part.size(), sizes[i]);
    if (r.ec != std::errc{} || r.ptr != part.data() + part.size() || sizes[i] < 1 || sizes[i] > kMaxCellSize)
      return false;
    ++i;
  }
  return i == N;
}

// The description is split at whitespace, so a blank cannot name its own glyph there; the word
// "space" stands in for it as the map key.
std::string GlyphKey(char c) { return c == ' ' ? "space" : std::string(1, c); }

// A deterministic hash of a texel position, for the tile's grain and
// mottling.
uint32_t Hash(int x, int y, uint32_t seed) {
  // Unsigned arithmetic wraps by definition, so the value is the same on every platform. Changing
  // a constant or a caller's seed changes the generated picture.
  uint32_t h = seed ^ (static_cast<uint32_t>(x) * 0x27D4EB2Du) ^ (static_cast<uint32_t>(y) * 0x165667B1u);
  h ^= h >> 15;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

// Smooth value noise 0-255: random values on a lattice `cell` texels apart,
// blended bilinearly between them.
int ValueNoise(int x, int y, int cell, uint32_t seed) {
  // Coordinates must not be negative: division and remainder round towards zero and would break
  // the lattice there.
  const int x0 = x / cell;
  const int y0 = y / cell;
  const int fx = x % cell;
  const int fy = y % cell;
  const auto v = [&](int i, int j) { return static_cast<int>(Hash(x0 + i, y0 + j, seed) & 0xFFu); };
  const int sum =
      v(0, 0) * (cell - fx) * (cell - fy) + v(1, 0) * fx * (cell - fy) + v(0, 1) * (cell - fx) * fy + v(1, 1) * fx * fy;
  // The four weights add up to cell * cell, so the result stays within 0-255. With cell 8 at x 10,
  // y 0 the lattice column is 1 and fx is 2: the left value weighs 6 * 8 = 48, the right one 2 * 8
  // = 16, together 64.
  return sum / (cell * cell);
}

// The model scene's 64x64 tile at columns 159-222, rows 40-103, in the model
// palette's colours: 64-95 browns, 96-112 olive to grey, 113-127 light
// lavender greys, 32 a very dark green. Each 32x32 quarter becomes
// one 128x128 quarter of the model texture.
void DrawModelTile(LetteringPicture& picture) {
  // The tile ends at column 159 + 63 = 222 and row 40 + 63 = 103, inside the 256 by 105 picture.
  // `put` checks no bounds, so a moved or larger tile has to be fitted by hand.
  constexpr int kLeft = 159;
  constexpr int kTop = 40;
  const auto put = [&picture](int x, int y, int colour) {
    picture[static_cast<size_t>((kTop + y) * kWidth + kLeft + x)] = static_cast<uint8_t>(colour);
  };
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const int qx = x % 32;
      const int qy = y % 32;
      int colour = 0;
      if (y < 32 && x < 32) {
        // Floor tiles: a two-by-two checkerboard of dark olive and light grey
        // squares, each with a lit top-left and a shaded bottom-right edge.
        const bool light = ((qx / 16 + qy / 16) & 1) != 0;
        const int sx = qx % 16;
        const int sy = qy % 16;
        // Three neighbouring shades of grain: 120 to 122 on light squares, 99 to 101 on dark ones.
        colour = (light ? 120 : 99) + static_cast<int>(Hash(x, y, 11) % 3u);
        if (sx == 0 || sy == 0) colour = light ? 125 : 104;
        // Comes after the lit edge, so the shade wins in the two corners where both apply.
        if (sx == 15 || sy == 15) colour = light ? 116 : 96;
      } else if (y < 32) {
        // Wood: two planks, 16 texels wide here (64 in the model texture),
        // with grain running down them and dark seams between them.
        const int plank = qx / 16;
        const int px = qx % 16;
        // The row is left out of the hash, so a streak keeps its shade down the whole plank.
        const int streak = static_cast<int>(Hash(px, plank, 23) % 5u);
        // Tripling px makes the noise change faster across the plank than along it, which
        // stretches it into grain; the offset of 50 gives the second plank a different pattern.
        // The division leaves 0 to 5, so the wood spans 73 to 82 before the seams.
        const int wave = ValueNoise(px * 3 + plank * 50, qy, 8, 29) / 48;
        colour = 73 + streak + wave;
        if (px == 0) colour = 69;
        if (px == 15) colour = 66;
      } else if (x < 32) {
        // Grey-green mottled stone, with a few dark green patches and pits.
        const int v = (2 * ValueNoise(qx, qy, 8, 41) + ValueNoise(qx, qy, 4, 43) + ValueNoise(qx, qy, 2, 47)) / 4;
        // The weighted mean v lies in 0-255. A v of 100 gives 52 * 15 / 160 = 4, colour 102; from
        // 198 up the clamp holds it at 112, the end of the olive to grey range.
        colour = 98 + std::clamp((v - 48) * 15 / 160, 0, 14);
        if (v < 70) colour = 32;
        if (Hash(qx, qy, 53) % 400u == 0) colour = 32;  // a dark pit
      } else {
        // Grey stone with a brown patch of rough outline.
        const int v = (2 * ValueNoise(qx, qy, 8, 61) + ValueNoise(qx, qy, 4, 67) + ValueNoise(qx, qy, 2, 71)) / 4;
        // Adds 0 to 9, so the stone stays within 114 to 123.
        colour = 114 + v * 10 / 256;
        const int dx = qx - 17;
        const int dy = qy - 15;
        // An ellipse around (17, 15): without noise the test below is dx² / 100 + dy² / 49 < 1,
        // half-axes of 10 and 7 texels, multiplied out to stay in integers. The noise term shifts
        // the sum by up to about half the limit of 4900, which makes the edge rough.
        const int inside = dx * dx * 49 + dy * dy * 100 + (ValueNoise(qx, qy, 4, 73) - 128) * 20;
        if (inside < 49 * 100) colour = 74 + v * 9 / 256;
        if (Hash(qx, qy, 79) % 400u == 0) colour = 113;  // a dark pit
      }
      // Each texel of the 64x64 square is written, so nothing drawn there earlier shows through.
      put(x, y, colour);
    }
  }
}

// The parsed text. When error is not empty the other members are empty and must not be used;
// otherwise there is at least one texture line and a logo, while icons may be missing.
struct Description {
  std::map<std::string, Glyph> glyphs;
  std::vector<LineLayout> lines;   // the texture's lines
  std::optional<LineLayout> logo;  // the line named "logo"
  std::vector<LineLayout> icons;   // the lines named icon-SIZE
  std::string error;
};

// Checks the form of the description only. Whether the glyphs exist and the text fits is left to
// InkLines, so a glyph may be drawn after the line that uses it.
Description Parse(std::string_view description) {
  Description d;
  std::map<std::string, Glyph>& glyphs = d.glyphs;
  std::vector<LineLayout>& lines = d.lines;

  // The lines are collected first because a glyph entry looks ahead at the 8 lines after it.
  std::vector<std::string> source;
  {
    std::istringstream in{std::string(description)};
    std::string line;
    while (std::getline(in, line)) source.push_back(line);
  }
  // Builds a fresh Description, so a failure hands back none of what was parsed before it.
  const auto fail = [](size_t number, const std::string& what) {
    Description failed;
    failed.error = "line " + std::to_string(number) + ": " + what;
    return failed;
  };

  for (size_t i = 0; i < source.size(); ++i) {
    const std::string& line = source[i];
    const size_t number = i + 1;
    // A glyph row may begin with '#' too, but the glyph branch consumes its rows and steps over
    // them, so they do not reach this comment test.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    if (keyword == "glyph") {
      std::string name;
      if (!(words >> name) || (name.size() != 1 && name != "space")) {
        return fail(number, "expected: glyph LETTER (or glyph space)");
      }
      if (glyphs.contains(name)) return fail(number, "glyph " + name + " is drawn twice");
      Glyph glyph;
      for (int r = 0; r < kGlyphRows; ++r) {
        const size_t at = i + 1 + static_cast<size_t>(r);
        if (at >= source.size() || source[at].size() != kGlyphColumns ||
            source[at].find_first_not_of("#.") != std::string::npos) {
          // Names the offending row itself, not the glyph's heading; `at` counts from 0, hence the
          // 1.
          return fail(at + 1, "a glyph row is 6 characters of '#' and '.'");
        }
        glyph[static_cast<size_t>(r)] = source[at];
      }
      glyphs[name] = glyph;
      // Skips the 8 rows; the loop's own increment then moves past the heading.
      i += kGlyphRows;
    } else if (keyword == "line") {
      LineLayout layout;
      layout.sourceLine = number;
      std::string rows, columns, widths, by, heights;
      if (!(words >> layout.name >> rows >> columns >> widths >> by >> heights >> layout.gap) || by != "x" ||
          layout.gap < 0) {
        return fail(number, "expected: line NAME ROWS COLUMNS WIDTHS x HEIGHTS GAP TEXT");
      }
      if (!ParseRange(rows, layout.rows) || !ParseRange(columns, layout.columns))
        return fail(number, "rows and columns are ranges such as 33-66");
      if (!ParseSizes(widths, layout.cellWidths) || !ParseSizes(heights, layout.cellHeights))
        return fail(number, "cell sizes are 6 widths and 8 heights of 1-32 texels, comma-separated");
      // The rest of the line is the text, so blanks inside it survive and are set with the "space"
      // glyph.
      std::getline(words >> std::ws, layout.text);
      if (layout.text.empty()) return fail(number, "the line has no text");
      if (layout.name == "logo") {
        if (d.logo) return fail(number, "only one logo line");
        d.logo = layout;
      } else if (layout.name.starts_with("icon-")) {
        // An icon's size comes from its columns and must agree with its name and rows: icon-32
        // covers 0-31 both ways. Starting at 0 matters because DrawIcons gives each icon a canvas
        // of just that size.
        const int size = layout.columns.Size();
        if (layout.name != "icon-" + std::to_string(size) || layout.rows.first != 0 || layout.columns.first != 0 ||
            layout.rows.Size() != size) {
          return fail(number, "an icon line is named icon-SIZE and covers rows and columns 0 to SIZE-1");
        }
        d.icons.push_back(layout);
      } else {
        // Any other name puts the line on the lettering texture; the name is then used only in
        // error messages.
        lines.push_back(layout);
      }
    } else {
      return fail(number, "unknown keyword '" + keyword + "'");
    }
  }
  if (lines.empty()) return fail(source.size(), "no lines of lettering");
  // Checked here for all callers, which lets DrawLogo dereference the logo without a test.
  if (!d.logo) return fail(source.size(), "no logo line");
  return d;
}

}  // namespace

namespace {

// Where the glyphs put ink on a canvas, with each texel's row in its glyph.
struct Ink {
  // Members are initialised in the order they are declared, so `on` must stay ahead of the two
  // vectors sized from it. Heights start at 1 to be valid divisors.
  Ink(int w, int h)
      : width(w),
        height(h),
        on(static_cast<size_t>(w * h), false),
        strokeRow(on.size(), 0),
        glyphHeight(on.size(), 1) {}
  // Does no bounds check; callers stay on the canvas or go through At.
  size_t Index(int x, int y) const { return static_cast<size_t>(y * width + x); }
  // Off the canvas counts as no ink, so shading can ask for neighbours at the edges.
  bool At(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && on[Index(x, y)]; }
  int width;
  int height;
  std::vector<bool> on;
  // Rows below the top of the letter, and the letter's full height; both hold meaning only where
  // `on` is set.
  std::vector<int> strokeRow;
  std::vector<int> glyphHeight;
};

// Inks each line centred in its rectangle, one texel of outline kept free on
// every side. Returns an error "line N: ..." or "".
std::string InkLines(const std::vector<LineLayout>& lines, const std::map<std::string, Glyph>& glyphs, Ink& ink) {
  const auto fail = [](size_t number, const std::string& what) {
    return "line " + std::to_string(number) + ": " + what;
  };
  for (const LineLayout& line : lines) {
    int glyphWidth = 0;
    for (int w : line.cellWidths) glyphWidth += w;
    int height = 0;
    for (int h : line.cellHeights) height += h;
    const int count = static_cast<int>(line.text.size());
    const int width = count * glyphWidth + (count - 1) * line.gap;
    // The 2 is the outline's texel on either side. This test is what keeps the unchecked writes
    // below on the canvas, so it has to come before them.
    if (width + 2 > line.columns.Size() || height + 2 > line.rows.Size() || line.rows.first < 0 ||
        line.rows.last >= ink.height || line.columns.first < 0 || line.columns.last >= ink.width) {
      return fail(line.sourceLine, "the " + line.name + " line (" + std::to_string(width + 2) + "x" +
                                       std::to_string(height + 2) + " with its outline) does not fit its rectangle");
    }
    // An odd texel left over goes to the right or bottom. For rows 33-66 and a height of 24, top
    // is 33 + 1 + (34 - 24 - 2) / 2 = 38: ink on 38-61, five rows free above and below.
    const int left = line.columns.first + 1 + (line.columns.Size() - width - 2) / 2;
    const int top = line.rows.first + 1 + (line.rows.Size() - height - 2) / 2;
    for (int g = 0; g < count; ++g) {
      const auto found = glyphs.find(GlyphKey(line.text[static_cast<size_t>(g)]));
      if (found == glyphs.end()) {
        return fail(line.sourceLine, std::string("no glyph for '") + line.text[static_cast<size_t>(g)] + "'");
      }
      int y = top;
      for (int r = 0; r < kGlyphRows; ++r) {
        int x = left + g * (glyphWidth + line.gap);
        for (int c = 0; c < kGlyphColumns; ++c) {
          if (found->second[static_cast<size_t>(r)][static_cast<size_t>(c)] == '#') {
            for (int dy = 0; dy < line.cellHeights[static_cast<size_t>(r)]; ++dy) {
              for (int dx = 0; dx < line.cellWidths[static_cast<size_t>(c)]; ++dx) {
                const size_t at = ink.Index(x + dx, y + dy);
                ink.on[at] = true;
                // Measured from the top of the whole letter, not of the single stroke, so the
                // shading runs evenly down the line.
                ink.strokeRow[at] = y + dy - top;
                ink.glyphHeight[at] = height;
              }
            }
          }
          x += line.cellWidths[static_cast<size_t>(c)];
        }
        y += line.cellHeights[static_cast<size_t>(r)];
      }
    }
  }
  return "";
}

// The closing logo's greys: 9 is the lightest of the three, 11 the darkest.
constexpr uint8_t kLogoLight = 9;
constexpr uint8_t kLogoBody = 10;
constexpr uint8_t kLogoDark = 11;

}  // namespace

// Parses, inks the texture's lines, shades them texel by texel, and lays the tile on top. Texels
// away from the ink keep colour 0.
DrawnLettering DrawLettering(std::string_view description) {
  const Description d = Parse(description);
  if (!d.error.empty()) return {std::nullopt, d.error};
  Ink ink(kWidth, kHeight);
  if (const std::string error = InkLines(d.lines, d.glyphs, ink); !error.empty()) return {std::nullopt, error};

  LetteringPicture picture{};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const size_t at = ink.Index(x, y);
      if (ink.on[at]) {
        // The light rim is tested first, so a stroke one texel wide comes out light rather than
        // dark.
        if (!ink.At(x, y - 1) || !ink.At(x - 1, y)) {
          picture[at] = kRimLight;
        } else if (!ink.At(x, y + 1) || !ink.At(x + 1, y)) {
          picture[at] = kRimDark;
        } else {
          // For a letter 24 texels high each shade covers six rows: row 13 gives 13 * 4 / 24 = 2,
          // colour 203.
          picture[at] = static_cast<uint8_t>(kStrokeTop + ink.strokeRow[at] * kStrokeShades / ink.glyphHeight[at]);
        }
      } else {
        // All eight neighbours count, so the outline also closes around corners.
        bool near = false;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) near = near || ink.At(x + dx, y + dy);
        if (near) picture[at] = kOutline;
      }
    }
  }

  // Drawn last: it replaces any lettering that reaches into its rectangle.
  DrawModelTile(picture);
  return {picture, ""};
}

namespace {

// The logo's plate over the whole canvas with the ink cut through it (to
// the background 0), lit from the top left: a hole's top and left walls are
// in shadow, its bottom and right walls lit, the plate's own top and left
// edges lit; `bevel` texels wide.
std::vector<uint8_t> Plate(const Ink& ink, int bevel) {
  std::vector<uint8_t> plate(ink.on.size(), 0);
  for (int y = 0; y < ink.height; ++y) {
    for (int x = 0; x < ink.width; ++x) {
      const size_t at = ink.Index(x, y);
      if (ink.on[at]) continue;  // the background shows through the letters
      // Grey is decided in two passes, dark then light, so light wins where both apply, as at the
      // plate's top right corner or on a thin bar between two holes.
      uint8_t grey = kLogoBody;
      for (int k = 1; k <= bevel; ++k) {
        if (ink.At(x, y + k) || ink.At(x + k, y) || y + k >= ink.height || x + k >= ink.width) grey = kLogoDark;
      }
      for (int k = 1; k <= bevel; ++k) {
        if (ink.At(x, y - k) || ink.At(x - k, y) || y - k < 0 || x - k < 0) grey = kLogoLight;
      }
      plate[at] = grey;
    }
  }
  return plate;
}

}  // namespace

DrawnLogo DrawLogo(std::string_view description) {
  const Description d = Parse(description);
  if (!d.error.empty()) return {std::nullopt, d.error};
  Ink ink(static_cast<int>(kLogoColumns), static_cast<int>(kLogoRows));
  if (const std::string error = InkLines({*d.logo}, d.glyphs, ink); !error.empty()) return {std::nullopt, error};
  // A plate across the whole width with the name cut through it: the melt
  // then starts from the plate's long edges and every letter's edges at
  // once, and spreads over the lower screen for all its generations.
  const std::vector<uint8_t> plate = Plate(ink, 1);
  LogoImage logo{};
  // Plate returns one byte per canvas texel in row order, the same layout as the logo image.
  std::copy(plate.begin(), plate.end(), logo.begin());
  return {logo, ""};
}

// Draws the icons in the order of the description. One that fails discards those already drawn, so
// a caller gets the full set or an error.
DrawnIcons DrawIcons(std::string_view description) {
  const Description d = Parse(description);
  if (!d.error.empty()) return {{}, d.error};
  if (d.icons.empty())
    return {{}, "line " + std::to_string(std::count(description.begin(), description.end(), '\n')) + ": no icon lines"};
  DrawnIcons drawn;
  for (const LineLayout& line : d.icons) {
    const int size = line.columns.Size();
    Ink ink(size, size);
    if (const std::string error = InkLines({line}, d.glyphs, ink); !error.empty()) return {{}, error};
    // The bevel grows with the icon so it stays visible in proportion: 1 texel up to size 63, 2 at
    // 64, 8 at 256.
    drawn.icons.push_back({size, Plate(ink, std::max(1, size / 32))});
  }
  return drawn;
}

// Writes the icon as rectangles that cover it without overlap, the background colour included, so
// the image has no transparent parts. `rgb` holds three bytes for each of 256 colours.
std::string IconSvg(const DrawnIcon& icon, std::span<const uint8_t, 768> rgb) {
  // Runs of one colour along a row, and runs of rows with the same run
  // below each other, each one rectangle.
  struct Run {
    int x, y, width, height;
    uint8_t colour;
  };
  // `open` holds the rectangles that reach down to the row above, `done` those that can grow no
  // further.
  std::vector<Run> open, done;
  for (int y = 0; y < icon.size; ++y) {
    std::vector<Run> row;
    for (int x = 0; x < icon.size;) {
      const uint8_t colour = icon.pixels[static_cast<size_t>(y * icon.size + x)];
      int end = x;
      while (end < icon.size && icon.pixels[static_cast<size_t>(y * icon.size + end)] == colour) ++end;
      row.push_back({x, y, end - x, 1, colour});
      x = end;
    }
    std::vector<Run> next;
    for (Run run : row) {
      // Only a run with the same start, width and colour continues a rectangle; a run that differs
      // in any of them starts a new one.
      const auto above = std::find_if(open.begin(), open.end(), [&](const Run& r) {
        return r.x == run.x && r.width == run.width && r.colour == run.colour;
      });
      if (above != open.end()) {
        run.y = above->y;
        run.height = above->height + 1;
        // Taking the continued rectangle out of `open` leaves there just the ones that ended,
        // which are moved to `done` after the row.
        open.erase(above);
      }
      next.push_back(run);
    }
    done.insert(done.end(), open.begin(), open.end());
    open = next;
  }
  // The rectangles touching the bottom edge have no later row to close them.
  done.insert(done.end(), open.begin(), open.end());
  // Rectangles finish in an order that depends on their height; sorting by top, then left, gives a
  // stable file that reads from top to bottom.
  std::sort(done.begin(), done.end(), [](const Run& a, const Run& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });

  const std::string side = std::to_string(icon.size);
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<!-- Generated by tools/make_icons from the icon lines of assets/lettering.txt. -->\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + side + "\" height=\"" + side + "\" viewBox=\"0 0 " +
         side + " " + side + "\" shape-rendering=\"crispEdges\">\n";
  for (const Run& run : done) {
    // Exactly '#', six hex digits and the terminating zero.
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%02x%02x%02x", rgb[run.colour * 3u], rgb[run.colour * 3u + 1],
                  rgb[run.colour * 3u + 2]);
    out += "<rect x=\"" + std::to_string(run.x) + "\" y=\"" + std::to_string(run.y) + "\" width=\"" +
           std::to_string(run.width) + "\" height=\"" + std::to_string(run.height) + "\" fill=\"" + colour + "\"/>\n";
  }
  out += "</svg>\n";
  return out;
}

// Writes the logo as a C++ array for committing, or passes the drawing error on unchanged. The
// array length in the text is a literal, 320 * 38 = 12160, and has to be changed together with the
// logo's dimensions.
GeneratedText MakeLogoSource(std::string_view description) {
  const DrawnLogo drawn = DrawLogo(description);
  if (!drawn.picture) return {false, drawn.error};
  std::string out =
      "// Generated by tools/make_asset (logo) from assets/lettering.txt: edit\n"
      "// that file and run `cmake --build build --target regenerate-assets`.\n"
      "// The closing logo, 320 x 38, one row per line.\n"
      "// clang-format off\n"
      "inline constexpr std::array<uint8_t, 12160> kLogoBytes{{\n";
  for (size_t row = 0; row < kLogoRows; ++row) {
    for (size_t column = 0; column < kLogoColumns; ++column) {
      // to_string prints the byte as a number, where appending it directly would add a raw
      // character. The comma after the last element is allowed in an initialiser list.
      out += std::to_string((*drawn.picture)[row * kLogoColumns + column]);
      out += ',';
    }
    out += '\n';
  }
  out += "}};\n// clang-format on\n";
  return {true, out};
}

// The same for the texture: 105 rows of 256 make the literal 26880, which must follow
// kLetteringRowsUsed and kLetteringColumns.
GeneratedText MakeLetteringSource(std::string_view description) {
  const DrawnLettering drawn = DrawLettering(description);
  if (!drawn.picture) return {false, drawn.error};
  std::string out =
      "// Generated by tools/make_asset (lettering) from assets/lettering.txt:\n"
      "// edit that file (or the tile's recipe in tools/lettering_gen.cpp) and run\n"
      "// `cmake --build build --target regenerate-assets`.\n"
      "// Rows 0-104 of the 256-column lettering texture, one row per line.\n"
      "// clang-format off\n"
      "inline constexpr std::array<uint8_t, 26880> kLetteringRows{{\n";
  for (size_t row = 0; row < kLetteringRowsUsed; ++row) {
    for (size_t column = 0; column < kLetteringColumns; ++column) {
      out += std::to_string((*drawn.picture)[row * kLetteringColumns + column]);
      out += ',';
    }
    out += '\n';
  }
  out += "}};\n// clang-format on\n";
  return {true, out};
}

}  // namespace ironbars::tools
