#include "host/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace ironbars::host {

std::filesystem::path PartialPath(const std::filesystem::path& path) {
  std::filesystem::path partial = path;
  partial += ".part";
  return partial;
}

std::string RenameIntoPlace(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::rename(PartialPath(path), path, ec);
  if (!ec) return "";
  DiscardPartial(path);
  return "cannot write " + path.string() + ": " + ec.message();
}

void DiscardPartial(const std::filesystem::path& path) {
  std::error_code ignored;  // nothing to remove is as good as removed
  std::filesystem::remove(PartialPath(path), ignored);
}

std::string WriteFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  const std::filesystem::path partial = PartialPath(path);
  std::FILE* file = std::fopen(partial.c_str(), "wb");
  if (file == nullptr) return "cannot write " + partial.string() + ": " + std::strerror(errno);
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  if (!ok || !closed) {
    DiscardPartial(path);
    return "cannot write " + partial.string();
  }
  return RenameIntoPlace(path);
}

std::string CreateOutputDirectory(const std::filesystem::path& dir, std::string_view what) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir)) {
    return "cannot create the " + std::string(what) + " " + dir.string() + (ec ? ": " + ec.message() : "");
  }
  return "";
}

}  // namespace ironbars::host
