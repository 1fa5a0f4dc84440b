#include "platform/pic.h"

namespace ironbars::platform {

namespace {
constexpr uint8_t Bit(uint8_t line) { return static_cast<uint8_t>(1u << line); }
}  // namespace

void Pic::Raise(uint8_t line) {
  if (line < 8) {
    master_.request |= Bit(line);
  } else if (line < 16) {
    slave_.request |= Bit(static_cast<uint8_t>(line - 8));
  }
}

void Pic::WriteCommand(bool slave, uint8_t value) {
  Controller& c = slave ? slave_ : master_;
  if (value == kEndOfInterrupt) {
    // Clears the highest-priority line in service.
    for (uint8_t line = 0; line < 8; ++line) {
      if (c.inService & Bit(line)) {
        c.inService = static_cast<uint8_t>(c.inService & ~Bit(line));
        break;
      }
    }
  } else if (value == 0x0A || value == 0x0B) {
    c.readInService = value == 0x0B;
  }
}

uint8_t Pic::ReadCommand(bool slave) const {
  const Controller& c = slave ? slave_ : master_;
  return c.readInService ? c.inService : c.request;
}

std::optional<uint8_t> Pic::Candidate(const Controller& c) {
  for (uint8_t line = 0; line < 8; ++line) {
    if (c.inService & Bit(line)) return std::nullopt;  // equal or higher priority is being served
    if ((c.request & Bit(line)) && !(c.mask & Bit(line))) return line;
  }
  return std::nullopt;
}

std::optional<uint8_t> Pic::Pending() const {
  Controller master = master_;
  // The slave's output is a request on the master's cascade line.
  if (Candidate(slave_)) master.request |= Bit(kCascadeLine);
  const auto line = Candidate(master);
  if (!line) return std::nullopt;
  if (*line == kCascadeLine) {
    const auto slaveLine = Candidate(slave_);
    if (!slaveLine) return std::nullopt;
    return static_cast<uint8_t>(kSlaveVectorBase + *slaveLine);
  }
  return static_cast<uint8_t>(kMasterVectorBase + *line);
}

uint8_t Pic::Acknowledge() {
  const auto vector = Pending();
  if (!vector) return 0;
  if (*vector >= kSlaveVectorBase) {
    const auto line = static_cast<uint8_t>(*vector - kSlaveVectorBase);
    slave_.request = static_cast<uint8_t>(slave_.request & ~Bit(line));
    slave_.inService |= Bit(line);
    master_.inService |= Bit(kCascadeLine);
  } else {
    const auto line = static_cast<uint8_t>(*vector - kMasterVectorBase);
    master_.request = static_cast<uint8_t>(master_.request & ~Bit(line));
    master_.inService |= Bit(line);
  }
  return *vector;
}

}  // namespace ironbars::platform
