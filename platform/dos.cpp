/*
 * Keeps a list of blocks sorted by segment and finds free space in the gaps between them. The
 * first block covers the whole arena, so an allocation of one or more paragraphs succeeds only
 * after that block has been shrunk.
 */
#include "platform/dos.h"

#include <algorithm>

namespace ironbars::platform {

DosMemory::DosMemory(uint16_t programSegment, uint16_t freeParagraphs)
    : start_(programSegment), end_(static_cast<uint16_t>(programSegment + freeParagraphs)) {
  blocks_.push_back({programSegment, freeParagraphs});
}

bool DosMemory::Resize(uint16_t segment, uint16_t paragraphs) {
  const auto it = std::find_if(blocks_.begin(), blocks_.end(), [&](const Block& b) { return b.segment == segment; });
  if (it == blocks_.end()) return false;
  const uint32_t limit = std::next(it) == blocks_.end() ? end_ : std::next(it)->segment;
  if (static_cast<uint32_t>(segment) + paragraphs > limit) return false;
  it->paragraphs = paragraphs;
  return true;
}

std::optional<uint16_t> DosMemory::Allocate(uint16_t paragraphs) {
  uint32_t cursor = start_;
  for (auto it = blocks_.begin();; ++it) {
    const uint32_t gapEnd = it == blocks_.end() ? end_ : it->segment;
    if (gapEnd >= cursor && gapEnd - cursor >= paragraphs) {
      const auto segment = static_cast<uint16_t>(cursor);
      blocks_.insert(it, {segment, paragraphs});
      return segment;
    }
    if (it == blocks_.end()) return std::nullopt;
    // The next gap starts where this block ends: with a block at 1000h cut to 800h paragraphs, the
    // cursor moves to 1800h.
    cursor = static_cast<uint32_t>(it->segment) + it->paragraphs;
  }
}

}  // namespace ironbars::platform
