#pragma once
// What an asset generator hands back: the C++ source to commit, or the
// reason the readable source was refused.

#include <string>

namespace ironbars::tools {

struct [[nodiscard]] GeneratedText {
  bool ok = false;
  std::string output;  // the C++ source when ok, else the error "line N: ..."
};

inline GeneratedText Fail(size_t line, const std::string& what) {
  return {false, "line " + std::to_string(line) + ": " + what};
}

}  // namespace ironbars::tools
