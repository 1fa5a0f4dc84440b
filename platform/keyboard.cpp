#include "platform/keyboard.h"

#include <algorithm>

namespace ironbars::platform {

void Keyboard::Post(uint8_t scanCode) {
  std::lock_guard lock(mutex_);
  posted_.push_back(scanCode);
}

void Keyboard::Schedule(MachineTime at, uint8_t scanCode) {
  // Stable: codes scheduled for the same moment arrive in the order given.
  const auto position = std::upper_bound(scheduled_.begin(), scheduled_.end(), at,
                                         [](MachineTime t, const auto& entry) { return t < entry.first; });
  scheduled_.insert(position, {at, scanCode});
}

std::vector<uint8_t> Keyboard::TakePosted() {
  std::lock_guard lock(mutex_);
  std::vector<uint8_t> codes;
  codes.swap(posted_);
  return codes;
}

std::optional<MachineTime> Keyboard::NextScheduled() const {
  if (scheduled_.empty()) return std::nullopt;
  return scheduled_.front().first;
}

std::vector<uint8_t> Keyboard::TakeScheduled(MachineTime now) {
  std::vector<uint8_t> codes;
  while (!scheduled_.empty() && scheduled_.front().first <= now) {
    codes.push_back(scheduled_.front().second);
    scheduled_.pop_front();
  }
  return codes;
}

}  // namespace ironbars::platform
