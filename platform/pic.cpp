#include "platform/pic.h"

#include <bit>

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
  // The lowest line asking and not masked has the highest priority; it goes
  // unless a line of equal or higher priority (its own or lower) is being
  // served.
  const auto asking = static_cast<uint8_t>(c.request & ~c.mask);
  if (asking == 0) return std::nullopt;
  const auto line = static_cast<uint8_t>(std::countr_zero(asking));
  const auto upToLine = static_cast<uint8_t>((2u << line) - 1u);
  if ((c.inService & upToLine) != 0) return std::nullopt;
  return line;
}

std::optional<uint8_t> Pic::Pending() const {
  // At every machine operation: nothing asked for, nothing to work out.
  if (((master_.request & ~master_.mask) | (slave_.request & ~slave_.mask)) == 0) return std::nullopt;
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
