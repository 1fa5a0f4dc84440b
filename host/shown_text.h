#pragma once
// What a message shows of a text the user gave (an option, its value, a
// file's name): one line whatever the text holds, and of a length a
// terminal can show.

#include <cstddef>
#include <string>
#include <string_view>

namespace ironbars::host {

// How much of a value of the command line a message shows, and of a file's
// name: a name is kept whole far longer, so that the messages that name a
// file (resolved through links, under a long directory) still say which.
inline constexpr size_t kShownValueChars = 60;
inline constexpr size_t kShownNameChars = 240;

// Control characters and DEL as \xHH, so that a message stays one line and
// no escape sequence of a name reaches the terminal.
std::string EscapeControls(std::string_view text);

// `text` escaped, its first `limit` bytes only (never part of a UTF-8
// character) and "..." when it held more.
std::string Shown(std::string_view text, size_t limit = kShownValueChars);

}  // namespace ironbars::host
