#pragma once
// The golden run: the whole presentation on the virtual clock, reduced to a
// text trace of what a viewer would see and read (the exit status, a hash
// of the printed text, and per picture the hashes of the screen and the
// DAC, runs of identical pictures on one line; the text screens, the exit
// text's hold at the DOS prompt included, likewise). The code that writes the
// committed trace and the test that checks it share this.

#include <string>

#include "platform/pc.h"

namespace ironbars::golden {

inline constexpr const char* kTracePath = "tests/golden/presentation.trace";

std::string TracePresentation(const platform::PcConfig& config);

}  // namespace ironbars::golden
