#pragma once
// The keyboard controller's data port (60h): it holds the last scan code the
// keyboard sent, set-1 codes, a press as the key's code and a release as the
// code with bit 7 set. Each new code also raises interrupt line 1.
//
// Codes come from the host (any thread, posted and taken in on the machine's
// thread at its next operation) or from a schedule in machine time, for
// offline runs and tests.

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/machine_time.h"

namespace ironbars::platform {

inline constexpr uint8_t kScanEscape = 0x01;
inline constexpr uint8_t kScanReleaseBit = 0x80;

class Keyboard {
 public:
  // Thread-safe: a code from the host, taken in at the next machine operation.
  void Post(uint8_t scanCode);
  // Machine-thread only: a code that arrives at machine time `at`.
  void Schedule(MachineTime at, uint8_t scanCode);

  // Machine-thread only: the posted codes, in order, and forgets them.
  std::vector<uint8_t> TakePosted();
  std::optional<MachineTime> NextScheduled() const;
  // The scheduled codes due at or before `now`, in time order.
  std::vector<uint8_t> TakeScheduled(MachineTime now);

  uint8_t Data() const { return data_; }
  void SetData(uint8_t code) { data_ = code; }

 private:
  std::mutex mutex_;
  std::vector<uint8_t> posted_;
  std::deque<std::pair<MachineTime, uint8_t>> scheduled_;  // sorted by time
  uint8_t data_ = 0;
};

}  // namespace ironbars::platform
