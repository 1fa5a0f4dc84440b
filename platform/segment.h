#pragma once
// The reach of one real-mode segment: a segment register and a 16-bit offset
// address 64 KiB. Each buffer the intro reaches through one segment (the
// video window, the frame and work buffers, each half of the depth buffer)
// is one block of this size, and an offset within it wraps at its end.

#include <cstdint>

namespace ironbars::platform {

inline constexpr uint32_t kBlockBytes = 65'536;

}  // namespace ironbars::platform
