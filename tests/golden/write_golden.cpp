// write_golden SOURCE_DIR: records the golden run into the source tree.
// Run it only when a change of the presentation is meant.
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
  const std::filesystem::path temporary = path.string() + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << trace;
    if (!out.flush()) {
      std::cerr << "write_golden: cannot write " << temporary << "\n";
      return 1;
    }
  }
  std::filesystem::rename(temporary, path);
  std::cout << "wrote " << path << "\n";
  return 0;
}
