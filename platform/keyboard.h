#pragma once
// The keyboard and the keyboard controller's data port (60h). Set-1 scan
// codes: a press is the key's code, a release the code with bit 7 set.
//
// The keyboard sends one byte at a time. The controller keeps the byte in
// its output buffer, readable at port 60h, and raises interrupt line 1;
// while that byte is unread the keyboard holds the next ones in its own
// buffer. Reading the port frees the controller's buffer, and the keyboard
// sends its next byte about a millisecond later (the serial transfer). So a
// press and its release that come together from the host are both seen,
// one read apart, and the port shows the press until it has been read.
//
// Codes come from the host (any thread, posted and taken in on the machine's
// thread at its next operation) or from a schedule in machine time, for
// offline runs and tests.

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/machine_time.h"

namespace ironbars::platform {

inline constexpr uint8_t kScanEscape = 0x01;
inline constexpr uint8_t kScanReleaseBit = 0x80;

// From the controller's read of a byte to the next byte in its output
// buffer: the keyboard's clocked transfer of 11 bits, about 1 ms.
inline constexpr MachineTime kKeyboardByteClocks = kPitInputHz / 1000;
// The keyboard's own buffer: 16 bytes; a code that finds it full is lost.
inline constexpr size_t kKeyboardBufferBytes = 16;

class Keyboard {
 public:
  // Thread-safe: a code from the host, taken in at the next machine operation.
  void Post(uint8_t scanCode);
  // Machine-thread only: a code that arrives at machine time `at`.
  void Schedule(MachineTime at, uint8_t scanCode);

  // Machine-thread only, at every machine operation and event: the posted
  // codes and the scheduled ones due by `now` join the keyboard's buffer,
  // and its first byte moves into the controller's output buffer when that
  // is free and the transfer time since the last read has passed. True when
  // a byte arrived there (the controller raises line 1).
  [[nodiscard]] bool Transfer(MachineTime now);
  // The read of port 60h at `now`: the byte in the output buffer (it stays
  // readable), which frees the buffer for the keyboard's next byte.
  uint8_t Read(MachineTime now);
  // When Transfer has something to do next: a scheduled code's time or the
  // next byte's arrival (never before `now`).
  std::optional<MachineTime> NextEvent() const;

  // The byte at port 60h, for inspection (reading it here frees nothing).
  uint8_t Data() const { return data_; }

 private:
  // A code joins the keyboard's buffer; true when it or an earlier one
  // moved on into the controller's output buffer.
  bool Arrive(uint8_t scanCode, MachineTime now);
  // The keyboard's first byte into the output buffer, when it may go.
  bool Send(MachineTime now);

  std::mutex mutex_;
  std::vector<uint8_t> posted_;
  // Set after a code joins posted_: the machine thread looks here at every
  // operation and takes the lock only when a code may be waiting.
  std::atomic<bool> maybePosted_{false};
  std::deque<std::pair<MachineTime, uint8_t>> scheduled_;  // sorted by time
  std::deque<uint8_t> buffer_;                             // the keyboard's own, oldest first
  uint8_t data_ = 0;
  bool outputFull_ = false;     // a byte the controller holds has not been read
  MachineTime nextSendAt_ = 0;  // the keyboard's next byte cannot arrive earlier
};

}  // namespace ironbars::platform
