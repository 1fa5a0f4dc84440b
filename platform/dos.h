#pragma once
// DOS's memory arena: the program's own block and the blocks it allocates,
// counted in 16-byte paragraphs. The arena starts at the program prefix and
// ends at the top of the free memory the machine was given. Blocks are placed
// first-fit, as DOS does by default. The arena headers DOS keeps in front of
// each block are not counted.

#include <cstdint>
#include <optional>
#include <vector>

namespace ironbars::platform {

class DosMemory {
 public:
  // At start the program owns every free paragraph, as a .COM program does.
  DosMemory(uint16_t programSegment, uint16_t freeParagraphs);

  // Shrinks or grows a block in place; fails when it is not a block or the
  // paragraphs after it are taken.
  [[nodiscard]] bool Resize(uint16_t segment, uint16_t paragraphs);
  // The segment of a new block, or nothing when no gap is large enough.
  [[nodiscard]] std::optional<uint16_t> Allocate(uint16_t paragraphs);
  uint16_t End() const { return end_; }

 private:
  struct Block {
    uint16_t segment;
    uint16_t paragraphs;
  };
  std::vector<Block> blocks_;  // sorted by segment
  uint16_t start_;
  uint16_t end_;
};

}  // namespace ironbars::platform
