/*
 * Turns a captured picture into PNG files named after the capture time, and words the line that
 * tells the user about them. Both save functions pick a free name first, write through
 * WriteIndexedPng and append a path to `written` only after its write succeeded. An error ends the
 * save at once, so `written` may hold the first file of a pair without the second.
 * ScreenshotNotice relies on that order: the first path gives the name, and later ones are
 * shortened against it.
 */
#include "host/screenshot.h"

#include <ctime>

#include "host/png.h"

namespace ironbars::host {

namespace {
constexpr uint32_t kScaleX = 5;
constexpr uint32_t kScaleY = 6;

std::string Stamp(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  // The milliseconds within the second: 12345 ms since the epoch leaves 345, printed as three
  // digits.
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[48];
  std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d-%03d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis));
  return text;
}
// "ironbars-STAMP", with a counter added when that name is taken.
std::string FreeBase(const std::filesystem::path& dir, std::chrono::system_clock::time_point when) {
  std::string base = "ironbars-" + Stamp(when);
  // A second picture of the same millisecond gets "-2", the next "-3"; the plain .png name alone
  // is tested.
  for (int n = 2; std::filesystem::exists(dir / (base + ".png")); ++n) {
    base = "ironbars-" + Stamp(when) + "-" + std::to_string(n);
  }
  return base;
}
}  // namespace

std::string SaveScreenshots(const platform::Picture& picture, const std::filesystem::path& dir,
                            std::chrono::system_clock::time_point when, std::vector<std::filesystem::path>& written) {
  const std::string base = FreeBase(dir, when);
  const std::filesystem::path raw = dir / (base + ".png");
  const std::filesystem::path seen = dir / (base + "-1600x1200.png");
  if (std::string error =
          WriteIndexedPng(raw, platform::kScreenWidth, platform::kScreenHeight, picture.pixels, picture.dac, true);
      !error.empty()) {
    return error;
  }
  written.push_back(raw);
  std::vector<uint8_t> scaled(static_cast<size_t>(platform::kScreenWidth * kScaleX) *
                              (platform::kScreenHeight * kScaleY));
  const size_t width = platform::kScreenWidth * kScaleX;
  for (size_t y = 0; y < platform::kScreenHeight * kScaleY; ++y) {
    for (size_t x = 0; x < width; ++x) {
      // Integer division repeats each source pixel: output x 7, y 13 reads column 1, row 2, index
      // 2 * 320 + 1 = 641. The last pixel, x 1599, y 1199, reads column 319, row 199.
      scaled[y * width + x] = picture.pixels[(y / kScaleY) * platform::kScreenWidth + x / kScaleX];
    }
  }
  if (std::string error = WriteIndexedPng(seen, static_cast<uint32_t>(width), platform::kScreenHeight * kScaleY, scaled,
                                          picture.dac, true);
      !error.empty()) {
    return error;
  }
  written.push_back(seen);
  return "";
}

std::string SaveTextScreenshot(const platform::TextPicture& picture, const std::filesystem::path& dir,
                               std::chrono::system_clock::time_point when,
                               std::vector<std::filesystem::path>& written) {
  const std::filesystem::path path = dir / (FreeBase(dir, when) + ".png");
  if (std::string error = WriteIndexedPng(path, platform::kTextScreenWidth, platform::kTextScreenHeight, picture.pixels,
                                          picture.palette, true);
      !error.empty()) {
    return error;
  }
  written.push_back(path);
  return "";
}

std::string ScreenshotNotice(const std::vector<std::filesystem::path>& written) {
  if (written.empty()) return "";
  const std::string first = written.front().filename().string();
  const std::string stem = written.front().stem().string();
  std::string notice = (written.size() == 1 ? "screenshot " : "screenshots ") + first;
  for (size_t i = 1; i < written.size(); ++i) {
    std::string name = written[i].filename().string();
    // With a first file a.png the stem is a, so a-1600x1200.png shrinks to -1600x1200.png; a name
    // without that prefix is shown whole.
    if (name.starts_with(stem)) name.erase(0, stem.size());
    notice += " and " + name;
  }
  return notice;
}

}  // namespace ironbars::host
