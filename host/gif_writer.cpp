#include "host/gif_writer.h"

#include <algorithm>
#include <cstring>

namespace ironbars::host {

namespace {

constexpr int kRootBits = 8;                  // codes for the 256 indices
constexpr uint32_t kClear = 1u << kRootBits;  // 256
constexpr uint32_t kEnd = kClear + 1;         // 257
constexpr uint32_t kMaxCodes = 1u << 12;      // GIF's codes are at most 12 bits
constexpr uint32_t kMaxDelayCs = 0xFFFF;

void PutLe16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>(value >> 8 & 0xFF));
}

// The string table: (prefix code, index) to code, open addressing over
// twice and more the table's size.
class LzwTable {
 public:
  LzwTable() : slots_(kSlots) { Clear(); }
  void Clear() { std::fill(slots_.begin(), slots_.end(), Slot{}); }
  // The code of prefix + index, or kNone; `at` keeps where to add it.
  uint32_t Find(uint32_t prefix, uint8_t index, size_t& at) const {
    const uint32_t key = prefix << 8 | index;
    at = (key * 2654435761u) >> (32 - kSlotBits);
    while (slots_[at].used) {
      if (slots_[at].key == key) return slots_[at].code;
      at = (at + 1) & (kSlots - 1);
    }
    return kNone;
  }
  void Add(size_t at, uint32_t prefix, uint8_t index, uint32_t code) {
    slots_[at] = {prefix << 8 | index, static_cast<uint16_t>(code), true};
  }
  static constexpr uint32_t kNone = 0xFFFFFFFF;

 private:
  static constexpr int kSlotBits = 14;
  static constexpr size_t kSlots = size_t{1} << kSlotBits;
  struct Slot {
    uint32_t key = 0;
    uint16_t code = 0;
    bool used = false;
  };
  std::vector<Slot> slots_;
};

class BitPacker {
 public:
  void Put(uint32_t code, int bits) {
    buffer_ |= static_cast<uint64_t>(code) << count_;
    count_ += bits;
    while (count_ >= 8) {
      bytes_.push_back(static_cast<uint8_t>(buffer_ & 0xFF));
      buffer_ >>= 8;
      count_ -= 8;
    }
  }
  std::vector<uint8_t> Finish() {
    if (count_ > 0) bytes_.push_back(static_cast<uint8_t>(buffer_ & 0xFF));
    return std::move(bytes_);
  }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t buffer_ = 0;
  int count_ = 0;
};

}  // namespace

std::vector<uint8_t> GifLzw(std::span<const uint8_t> indices) {
  BitPacker out;
  LzwTable table;
  int bits = kRootBits + 1;
  uint32_t next = kEnd + 1;
  out.Put(kClear, bits);
  if (indices.empty()) {
    out.Put(kEnd, bits);
    return out.Finish();
  }
  uint32_t prefix = indices[0];
  for (size_t i = 1; i < indices.size(); ++i) {
    size_t at = 0;
    if (const uint32_t code = table.Find(prefix, indices[i], at); code != LzwTable::kNone) {
      prefix = code;
      continue;
    }
    out.Put(prefix, bits);
    if (next < kMaxCodes) {
      // The decoder widens its codes once its table reaches the width's
      // limit, one code behind the encoder: widen as the code is made.
      if (next == 1u << bits) ++bits;
      table.Add(at, prefix, indices[i], next++);
    } else {
      out.Put(kClear, bits);
      table.Clear();
      bits = kRootBits + 1;
      next = kEnd + 1;
    }
    prefix = indices[i];
  }
  out.Put(prefix, bits);
  out.Put(kEnd, bits);
  return out.Finish();
}

GifEncoder::GifEncoder(int width, int height)
    : width_(width), height_(height), shown_(static_cast<size_t>(width) * static_cast<size_t>(height)) {}

std::vector<uint8_t> GifEncoder::Header() const {
  std::vector<uint8_t> out{'G', 'I', 'F', '8', '9', 'a'};
  PutLe16(out, static_cast<uint32_t>(width_));
  PutLe16(out, static_cast<uint32_t>(height_));
  out.insert(out.end(), {0x70, 0, 0});  // no global table, 8-bit colour; background 0; square pixels
  // The application extension that loops the animation forever.
  out.insert(out.end(), {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0});
  return out;
}

std::vector<uint8_t> GifEncoder::Frame(std::span<const uint8_t> indices, const std::array<Rgb8, 256>& palette,
                                       uint32_t delayCs) {
  // The rectangle whose colours differ from those on screen.
  int left = width_, top = height_, right = -1, bottom = -1;
  for (int y = 0; y < height_; ++y) {
    const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width_);
    for (int x = 0; x < width_; ++x) {
      const Rgb8 colour = palette[indices[row + static_cast<size_t>(x)]];
      if (!first_ && colour == shown_[row + static_cast<size_t>(x)]) continue;
      shown_[row + static_cast<size_t>(x)] = colour;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  first_ = false;
  if (right < 0) left = top = right = bottom = 0;  // nothing changed: one pixel carries the delay
  std::vector<uint8_t> out;
  const auto descriptor = [&](uint32_t delay, int x0, int y0, int x1, int y1) {
    // Graphic control: keep the frame on screen under the next one, no
    // transparency, the delay.
    out.insert(out.end(), {0x21, 0xF9, 4, 0x04});
    PutLe16(out, delay);
    out.insert(out.end(), {0, 0});
    out.push_back(0x2C);
    PutLe16(out, static_cast<uint32_t>(x0));
    PutLe16(out, static_cast<uint32_t>(y0));
    PutLe16(out, static_cast<uint32_t>(x1 - x0 + 1));
    PutLe16(out, static_cast<uint32_t>(y1 - y0 + 1));
    out.push_back(0x87);  // a local colour table of 256 entries
    for (const Rgb8& c : palette) out.insert(out.end(), {c.r, c.g, c.b});
    std::vector<uint8_t> rect;
    rect.reserve(static_cast<size_t>(x1 - x0 + 1) * static_cast<size_t>(y1 - y0 + 1));
    for (int y = y0; y <= y1; ++y) {
      const uint8_t* row = indices.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
      rect.insert(rect.end(), row + x0, row + x1 + 1);
    }
    const std::vector<uint8_t> data = GifLzw(rect);
    out.push_back(kRootBits);
    for (size_t at = 0; at < data.size(); at += 255) {
      const size_t n = std::min<size_t>(255, data.size() - at);
      out.push_back(static_cast<uint8_t>(n));
      out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                 data.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    out.push_back(0);
  };
  descriptor(std::min(delayCs, kMaxDelayCs), left, top, right, bottom);
  for (uint32_t rest = delayCs > kMaxDelayCs ? delayCs - kMaxDelayCs : 0; rest > 0;) {
    const uint32_t delay = std::min(rest, kMaxDelayCs);
    descriptor(delay, left, top, left, top);  // the same pixel again, for the delay
    rest -= delay;
  }
  return out;
}

}  // namespace ironbars::host
