#pragma once
// Names the calling thread as the system's tools show it (top -H, ps -L,
// gdb, /proc/PID/task/TID/comm), so each of the program's threads can be
// told apart: "machine", "audio", "encoder", "signals" and so on.

#include <string_view>

namespace ironbars::host {

// Linux keeps 15 bytes of a thread's name; a longer one is cut to them.
inline constexpr size_t kThreadNameBytes = 15;

// Names the thread that calls it. Does nothing where the system cannot.
void NameThisThread(std::string_view name);

}  // namespace ironbars::host
