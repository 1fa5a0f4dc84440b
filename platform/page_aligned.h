#pragma once
// Storage that starts on a 4 KiB page, for the machine's memories that whole
// pictures are copied between (real-mode memory and the VGA window).
//
// An x86 core holds a load back behind an earlier store whose address has
// the same low 12 bits until it knows they differ, so a copy whose
// destination lies just past its source modulo 4 KiB runs many times slower:
// on this project's build machine 64,000 bytes copied 16 bytes past took
// 35 us instead of 1.5 us. Left to the allocator and to address-space
// randomisation, the distance between the intro's frame buffer and the
// window changed from run to run; with both memories on page boundaries it
// is fixed by the frame buffer's segment alone.

#include <cstddef>
#include <new>

namespace ironbars::platform {

inline constexpr size_t kPageBytes = 4096;

template <typename T>
struct PageAlignedAllocator {
  using value_type = T;
  PageAlignedAllocator() = default;
  template <typename U>
  explicit PageAlignedAllocator(const PageAlignedAllocator<U>&) {}
  T* allocate(size_t count) {
    return static_cast<T*>(::operator new (count * sizeof(T), std::align_val_t{kPageBytes}));
  }
  void deallocate(T* memory, size_t) { ::operator delete (memory, std::align_val_t{kPageBytes}); }
  friend bool operator==(const PageAlignedAllocator&, const PageAlignedAllocator&) { return true; }
};

}  // namespace ironbars::platform
