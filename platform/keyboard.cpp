#include "platform/keyboard.h"

#include <algorithm>

namespace ironbars::platform {

void Keyboard::Post(uint8_t scanCode) {
  {
    std::lock_guard lock(mutex_);
    posted_.push_back(scanCode);
  }
  maybePosted_.store(true, std::memory_order_release);
}

void Keyboard::Schedule(MachineTime at, uint8_t scanCode) {
  // Stable: codes scheduled for the same moment arrive in the order given.
  const auto position = std::upper_bound(scheduled_.begin(), scheduled_.end(), at,
                                         [](MachineTime t, const auto& entry) { return t < entry.first; });
  scheduled_.insert(position, {at, scanCode});
}

bool Keyboard::Arrive(uint8_t scanCode, MachineTime now) {
  if (buffer_.size() < kKeyboardBufferBytes) buffer_.push_back(scanCode);
  return Send(now);
}

bool Keyboard::Send(MachineTime now) {
  if (outputFull_ || buffer_.empty() || now < nextSendAt_) return false;
  data_ = buffer_.front();
  buffer_.pop_front();
  outputFull_ = true;
  return true;
}

bool Keyboard::Transfer(MachineTime now) {
  bool arrived = Send(now);
  // Cleared before the codes are taken: a code posted meanwhile sets it
  // again, and is taken now or at the next operation.
  if (maybePosted_.load(std::memory_order_relaxed) && maybePosted_.exchange(false, std::memory_order_acquire)) {
    std::vector<uint8_t> posted;
    {
      std::lock_guard lock(mutex_);
      posted.swap(posted_);
    }
    // One at a time: the first may go on to the controller at once and so
    // leave its place in the keyboard's buffer to the ones after it.
    for (uint8_t code : posted) arrived = Arrive(code, now) || arrived;
  }
  while (!scheduled_.empty() && scheduled_.front().first <= now) {
    arrived = Arrive(scheduled_.front().second, now) || arrived;
    scheduled_.pop_front();
  }
  return arrived;
}

uint8_t Keyboard::Read(MachineTime now) {
  if (outputFull_) {
    outputFull_ = false;
    nextSendAt_ = now + kKeyboardByteClocks;
  }
  return data_;
}

std::optional<MachineTime> Keyboard::NextEvent() const {
  std::optional<MachineTime> next;
  if (!scheduled_.empty()) next = scheduled_.front().first;
  if (!outputFull_ && !buffer_.empty()) next = std::min(next.value_or(nextSendAt_), nextSendAt_);
  return next;
}

}  // namespace ironbars::platform
