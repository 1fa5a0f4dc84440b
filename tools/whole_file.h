#pragma once
// Writing a generated file whole or not at all: the text goes to FILE.tmp,
// which is renamed over FILE, so a failed run never leaves half a file.

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace ironbars::tools {

// Returns "" or the reason the file could not be written.
inline std::string WriteWholeFile(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) {
      out.close();
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return "cannot write " + temporary.string();
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return "cannot write " + path.string() + ": " + error.message();
  }
  return "";
}

}  // namespace ironbars::tools
