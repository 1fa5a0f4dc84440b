#pragma once
// Width-exact integer helpers. The original ran on 8- and 16-bit registers
// where overflow wraps; C++ promotes to int and makes signed overflow
// undefined, so every wrap, truncation and wide product goes through here.

#include <concepts>
#include <cstdint>
#include <type_traits>

namespace ironbars {

// a + b modulo 2^bits(T), computed in the unsigned type of the same width.
template <std::integral T>
constexpr T WrapAdd(T a, T b) {
  using U = std::make_unsigned_t<T>;
  return static_cast<T>(static_cast<U>(static_cast<U>(a) + static_cast<U>(b)));
}

// a - b modulo 2^bits(T).
template <std::integral T>
constexpr T WrapSub(T a, T b) {
  using U = std::make_unsigned_t<T>;
  return static_cast<T>(static_cast<U>(static_cast<U>(a) - static_cast<U>(b)));
}

// The low 8 and 16 bits of a value, as a register would keep them.
constexpr uint8_t LowByte(uint32_t v) { return static_cast<uint8_t>(v & 0xFFu); }
constexpr uint8_t HighByte(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
constexpr uint16_t LowWord(uint32_t v) { return static_cast<uint16_t>(v & 0xFFFFu); }
constexpr uint16_t MakeWord(uint8_t low, uint8_t high) {
  return static_cast<uint16_t>(static_cast<uint16_t>(high) << 8 | low);
}

// floor(a * b / c) with a 128-bit intermediate product, for converting
// between clock domains whose rates do not divide each other.
constexpr uint64_t MulDivFloor(uint64_t a, uint64_t b, uint64_t c) {
  __extension__ using Wide = unsigned __int128;
  return static_cast<uint64_t>(static_cast<Wide>(a) * b / c);
}

// ceil(a * b / c), same intermediate width.
constexpr uint64_t MulDivCeil(uint64_t a, uint64_t b, uint64_t c) {
  __extension__ using Wide = unsigned __int128;
  return static_cast<uint64_t>((static_cast<Wide>(a) * b + (c - 1)) / c);
}

}  // namespace ironbars
