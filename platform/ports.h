/*
 * Gives port-access code the bus addresses of the interrupt controllers, timer, keyboard and VGA.
 */
#pragma once
// I/O port numbers of the PC's standard devices.

#include <cstdint>

namespace ironbars::platform::port {

inline constexpr uint16_t kPicMasterCommand = 0x20;
inline constexpr uint16_t kPicMasterMask = 0x21;
inline constexpr uint16_t kPicSlaveCommand = 0xA0;
inline constexpr uint16_t kPicSlaveMask = 0xA1;
// By default a count takes two writes, low byte first.
inline constexpr uint16_t kPitCounter0 = 0x40;
inline constexpr uint16_t kPitControl = 0x43;
inline constexpr uint16_t kKeyboardData = 0x60;
inline constexpr uint16_t kDacReadIndex = 0x3C7;
inline constexpr uint16_t kDacWriteIndex = 0x3C8;
// Three accesses make one entry, red, green, blue; then the index advances.
inline constexpr uint16_t kDacData = 0x3C9;
inline constexpr uint16_t kInputStatus1 = 0x3DA;

}  // namespace ironbars::platform::port
