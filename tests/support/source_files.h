#pragma once
// Files of the source tree, for the tests that check committed data against
// its readable source.

#include <fstream>
#include <sstream>
#include <string>

namespace ironbars::testing {

inline std::string ReadSource(const std::string& relative) {
  std::ifstream in(std::string(IRONBARS_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace ironbars::testing
