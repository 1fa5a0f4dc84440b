// write_golden SOURCE_DIR: records the golden run into the source tree.
// Run it only when a change of the presentation is meant.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "golden/trace.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: write_golden SOURCE_DIR\n";
    return 2;
  }
  const std::filesystem::path path = std::filesystem::path(argv[1]) / ironbars::golden::kTracePath;
  const std::string trace = ironbars::golden::TracePresentation({});
  // Written under a temporary name and renamed into place, so the committed
  // trace is never left half written.
  const std::filesystem::path temporary = path.string() + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << trace;
    if (!out.flush()) {
      std::cerr << "write_golden: cannot write " << temporary.string() << "\n";
      return 1;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::cerr << "write_golden: cannot rename " << temporary.string() << " to " << path.string() << ": "
              << std::strerror(errno) << "\n";
    std::remove(temporary.c_str());
    return 1;
  }
  std::cout << "wrote " << path << "\n";
  return 0;
}
