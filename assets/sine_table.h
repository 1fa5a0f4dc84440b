#pragma once
// The sine table every angle of the intro goes through: a full turn is 512
// steps, entry i = round(512 sin(2 pi i / 512)). It has 640 entries so that
// the cosine of any angle a (0-511) can be read as entry a + 128 without
// wrapping. Computed at compile time; tests check it against the library's
// sine.

#include <array>
#include <cstddef>
#include <cstdint>

namespace ironbars::assets {

inline constexpr size_t kSineTableEntries = 640;
inline constexpr int kStepsPerTurn = 512;
inline constexpr int kQuarterTurn = 128;  // the cosine's offset into the table

namespace detail {

// sin(x) for 0 <= x <= pi/2 by its Taylor series; 14 terms take the error far
// below the 1/512 the table's rounding could notice.
constexpr long double QuarterSine(long double x) {
  long double term = x;
  long double sum = x;
  for (int k = 1; k < 14; ++k) {
    term = -term * x * x / static_cast<long double>((2 * k) * (2 * k + 1));
    sum += term;
  }
  return sum;
}

constexpr int16_t RoundedSineStep(int i) {
  constexpr long double kPi = 3.14159265358979323846264338327950288L;
  // Fold the angle into the first quarter so the series stays accurate and
  // the table comes out exactly odd and symmetric.
  const int step = i % kStepsPerTurn;
  const int half = step % 256;
  const int folded = half <= kQuarterTurn ? half : 256 - half;
  const long double scaled = 512.0L * QuarterSine(2.0L * kPi * folded / kStepsPerTurn);
  const auto magnitude = static_cast<int16_t>(scaled + 0.5L);
  return step < 256 ? magnitude : static_cast<int16_t>(-magnitude);
}

constexpr std::array<int16_t, kSineTableEntries> MakeSineTable() {
  std::array<int16_t, kSineTableEntries> table{};
  for (size_t i = 0; i < table.size(); ++i) table[i] = RoundedSineStep(static_cast<int>(i));
  return table;
}

}  // namespace detail

// 512 sin, signed 16-bit.
inline constexpr std::array<int16_t, kSineTableEntries> SineTable = detail::MakeSineTable();

// The table index of an angle's sine: its low nine bits.
constexpr size_t SineIndex(int16_t angle) { return static_cast<uint16_t>(angle) & 0x1FFu; }
constexpr int16_t SineOf(int16_t angle) { return SineTable[SineIndex(angle)]; }
constexpr int16_t CosineOf(int16_t angle) { return SineTable[SineIndex(angle) + kQuarterTurn]; }

}  // namespace ironbars::assets
