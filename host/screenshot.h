#pragma once
// F12 in the live window: the picture on screen saved twice, as the raw
// indexed 320x200 PNG of the offline frames and as the 1600x1200 picture a
// viewer sees at 4:3 (each pixel 5 wide and 6 high), with unique names. A
// text screen is saved once, as the 720x400 picture the card draws (indexed
// with the 16 attribute colours): its 4:3 view has no whole scale.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/text_screen.h"

namespace ironbars::host {

// Names from the wall-clock time to the millisecond, with a counter added
// when a name is taken. Returns an error message, or "" with the paths
// written (two, or a text screen's one).
[[nodiscard]] std::string SaveScreenshots(const platform::Picture& picture, const std::filesystem::path& dir,
                                          std::chrono::system_clock::time_point when,
                                          std::vector<std::filesystem::path>& written);
[[nodiscard]] std::string SaveTextScreenshot(const platform::TextPicture& picture, const std::filesystem::path& dir,
                                             std::chrono::system_clock::time_point when,
                                             std::vector<std::filesystem::path>& written);
// The window's notice of what was saved: "screenshot NAME", or with two
// files "screenshots NAME and -1600x1200.png", the second named by what it
// adds to the first's, so that the line fits across a 640-wide picture in
// the font of the text mode; "" when nothing was.
[[nodiscard]] std::string ScreenshotNotice(const std::vector<std::filesystem::path>& written);

}  // namespace ironbars::host
