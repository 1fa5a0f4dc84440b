#pragma once
// --video-size WxH: the video's size, bounded so that a run's buffers stay
// within a machine of today. The largest is 4:3 at 4,320 lines, 5,760x4,320,
// which is more than any display of today shows.

#include <optional>
#include <string>
#include <utility>

namespace ironbars::host {

inline constexpr int kMinVideoSide = 16;
inline constexpr int kMaxVideoWidth = 5760;
inline constexpr int kMaxVideoHeight = 4320;

// Parses "WxH": even numbers, each from kMinVideoSide up to the largest
// size; nothing on a malformed or out-of-range value.
[[nodiscard]] std::optional<std::pair<int, int>> ParseVideoSize(const std::string& text);

}  // namespace ironbars::host
