/*
 * Runs the emulated PC on one machine clock, `now_`, which moves forward only in `AdvanceTo`.
 * Machine operations such as port access, mode sets, screen copies and DOS calls start with
 * `BeginOperation`, which takes host input, catches up with the host clock and delivers due
 * interrupts before the operation acts. `AdvanceTo` steps from event to event (retrace, timer
 * edge, card timer, key), scans out the picture and raises interrupt lines. Interrupts then go
 * through the vector table in emulated memory to registered C++ handlers or built-in BIOS ones.
 * Program exit and host shutdown leave as exceptions, caught in `Run` and `IdleUntil`.
 */
#include "platform/pc.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "platform/ports.h"

namespace ironbars::platform {

namespace {

constexpr uint32_t kAddressSpaceBytes = 1u << 20;
constexpr uint32_t kBiosTickCount = 0x046C;  // 0040:006C, the BIOS's tick counter
// B8000h: the text page is the machine's memory there.
constexpr uint32_t kTextWindowAddress = kTextWindowSegment * 16u;
constexpr uint16_t kFirstHandlerOffset = 0x0100;
// Handler addresses are only lookup keys: no code bytes are written there, so the stride need only
// keep them distinct.
constexpr uint16_t kHandlerStride = 0x10;
constexpr uint16_t kProgramCodeSegment = Pc::kProgramSegment + 0x10;  // code follows the 256-byte prefix

// True for the eight vectors of each interrupt controller, whose interrupts must be ended with a
// command to the controllers.
bool IsHardwareVector(uint8_t vector) {
  return (vector >= kMasterVectorBase && vector < kMasterVectorBase + 8) ||
         (vector >= kSlaveVectorBase && vector < kSlaveVectorBase + 8);
}

}  // namespace

// The low byte is read in its own statement because a port read can change the device's state.
// Nested in one call, the two reads would have no fixed order.
uint16_t PortDevice::In16(uint16_t port) {
  const uint8_t low = In8(port);
  return MakeWord(low, In8(static_cast<uint16_t>(port + 1)));
}

void PortDevice::Out16(uint16_t port, uint16_t value) {
  Out8(port, LowByte(value));
  Out8(static_cast<uint16_t>(port + 1), HighByte(value));
}

// `text_` is a view into `memory_`, so `memory_` must be constructed first and never resized. The
// block size is clamped here because `dos_` is built before the body can reject the config: the
// largest allowed 620,544 bytes give 38,784 paragraphs, which fits 16 bits.
Pc::Pc(ClockDriver& clock, PcConfig config, DisplaySink* display, TextConsole* console)
    : clock_(clock),
      display_(display),
      console_(console),
      memory_(kAddressSpaceBytes, 0),
      vga_(config.display),
      text_(std::span<uint8_t>(memory_).subspan<kTextWindowAddress, kTextWindowBytes>()),
      dos_(kProgramSegment, static_cast<uint16_t>(std::min(config.freeMemoryBytes, kMaxFreeMemoryBytes) / 16)) {
  if (config.freeMemoryBytes > kMaxFreeMemoryBytes) {
    throw std::invalid_argument("free memory of " + std::to_string(config.freeMemoryBytes) +
                                " bytes does not fit below 640 KiB (at most " + std::to_string(kMaxFreeMemoryBytes) +
                                ")");
  }
  // With the full 126 characters the closing carriage return lands at 81h + 126 = FFh, the last
  // byte of the 256-byte prefix.
  if (config.commandTail.size() > kMaxCommandTail) {
    throw std::invalid_argument("the command tail is " + std::to_string(config.commandTail.size()) +
                                " characters long; DOS holds at most " + std::to_string(kMaxCommandTail));
  }
  // The carriage return marks the end of the tail in the prefix, so one inside would cut it short
  // for a program that scans for it.
  if (config.commandTail.find('\r') != std::string::npos) {
    throw std::invalid_argument("the command tail cannot hold a carriage return");
  }
  // The counter is an `int` because a `uint8_t` would wrap from 255 to 0 and the loop would never
  // end. The timer's vector is set after it, or the default would overwrite it.
  for (int vector = 0; vector < 256; ++vector) {
    WriteVector(static_cast<uint8_t>(vector), kBiosDefaultHandler);
  }
  WriteVector(kTimerVector, kBiosTimerHandler);
  BuildEnvironment(config.environment);
  BuildProgramPrefix(config.commandTail);
}

void Pc::BuildEnvironment(const std::vector<std::string>& environment) {
  // "NAME=value\0" strings, an empty string, then a word count of 1 and the
  // program's path. Variables that would overflow the block are left out.
  static constexpr std::string_view kProgramPath = "C:\\IRONBARS.EXE";
  // Room kept for what follows the variables: 1 byte for the empty string, 2 for the count, 15 for
  // the path and 1 for its terminator, 19 in all.
  const uint32_t tail = 1 + 2 + static_cast<uint32_t>(kProgramPath.size()) + 1;
  // The block fills the gap below the program exactly: 32,768 bytes are 800h paragraphs, and 0080h
  // + 800h = 0880h, the prefix's segment. A byte too many would run into the prefix.
  std::span<uint8_t> block = Memory(kEnvironmentSegment, kEnvironmentCapacity);
  uint32_t at = 0;
  for (const std::string& entry : environment) {
    // An embedded NUL would split the entry in two and could end the list early.
    if (entry.find('=') == std::string::npos || entry.find('\0') != std::string::npos) continue;
    // Skips rather than stops, so a shorter variable later in the list can still fit.
    if (at + entry.size() + 1 + tail > kEnvironmentCapacity) continue;
    std::copy(entry.begin(), entry.end(), block.begin() + at);
    at += static_cast<uint32_t>(entry.size());
    block[at++] = 0;
  }
  block[at++] = 0;
  block[at++] = 1;
  block[at++] = 0;
  std::copy(kProgramPath.begin(), kProgramPath.end(), block.begin() + at);
  at += static_cast<uint32_t>(kProgramPath.size());
  block[at] = 0;
}

void Pc::BuildProgramPrefix(const std::string& commandTail) {
  std::span<uint8_t> psp = Memory(kProgramSegment, 256);
  psp[0x00] = 0xCD;  // INT 20h, DOS's old exit
  psp[0x01] = 0x20;
  psp[0x02] = LowByte(dos_.End());  // first segment past the program's memory
  psp[0x03] = HighByte(dos_.End());
  psp[0x2C] = LowByte(kEnvironmentSegment);
  psp[0x2D] = HighByte(kEnvironmentSegment);
  // The length byte leaves out the carriage return: a tail of " /x" stores 3 at 80h and the return
  // at 84h.
  psp[0x80] = static_cast<uint8_t>(commandTail.size());
  std::copy(commandTail.begin(), commandTail.end(), psp.begin() + 0x81);
  psp[0x81 + commandTail.size()] = '\r';
}

// Only `ProgramTerminated` is turned into an exit code. `ShutdownRequested` and other exceptions
// pass through to the caller.
int Pc::Run(const std::function<void()>& program) {
  try {
    program();
    return 0;
  } catch (const ProgramTerminated& terminated) {
    return terminated.code;
  }
}

void Pc::RequestShutdown() {
  // The flag is set before the wake-up, so a wait that is woken finds it already set.
  shutdownRequested_.store(true);
  clock_.Wake();
}

// ---------------------------------------------------------------------------
// Time and interrupts

void Pc::BeginOperation() {
  if (inHandler_) return;  // a handler runs at its tick's instant unless it waits
  if (shutdownArmed_ && shutdownRequested_.load()) {
    shutdownArmed_ = false;
    throw ShutdownRequested{};
  }
  // Keys come in before the catch-up and the delivery, so one that is due can interrupt ahead of
  // this operation.
  TakeKeyboardInput();
  // On the wall clock the main line catches up with the host when it has
  // been computing. A wait's wake-up comes a little late (the host's
  // scheduling latency); catching up on that would step over the short
  // retrace a poll loop is waiting for, so lags below the allowance stand.
  const MachineTime host = clock_.HostTime();
  // The allowance is 1,193,182 / 250 = 4,772 clocks: a host 4,000 clocks ahead changes nothing,
  // one 5,000 ahead pulls the machine level with it.
  if (host > now_ + kHostLagAllowance) AdvanceTo(host);
  DeliverInterrupts();
}

void Pc::TakeKeyboardInput() {
  if (keyboard_.Transfer(now_)) pic_.Raise(kKeyboardLine);
}

// Finds the earliest coming event. An overdue card timer or key is moved to `now_ + 1`, so that
// each step of `AdvanceTo` makes progress: at 1000, a key due at 990 is taken at 1001. The retrace
// needs no such clamp, since `ProcessEventsAtNow` moves on to the next period as soon as one is
// reached.
MachineTime Pc::NextEventAfterNow() const {
  MachineTime next = vga_.RetraceStart(nextRetracePeriod_);
  if (card_ != nullptr) {
    if (const auto expiry = card_->NextEvent()) next = std::min(next, std::max(*expiry, now_ + 1));
  }
  if (const auto edge = pit_.NextEdge(now_)) next = std::min(next, *edge);
  if (const auto key = keyboard_.NextEvent()) next = std::min(next, std::max(*key, now_ + 1));
  return next;
}

// Runs time to `target`, stopping at each event on the way so that it is handled at its own
// instant. A handler run from here may itself wait and re-enter this function, which moves `now_`
// on, so the next event is worked out afresh on each pass. Host shutdown can break a wait only on
// the main line with the shutdown point armed; inside a handler the driver gets no flag to watch.
void Pc::AdvanceTo(MachineTime target) {
  const std::atomic<bool>* interrupt = shutdownArmed_ && !inHandler_ ? &shutdownRequested_ : nullptr;
  while (true) {
    const MachineTime next = NextEventAfterNow();
    if (next > target) break;
    if (!clock_.WaitUntil(next, interrupt)) {
      shutdownArmed_ = false;
      throw ShutdownRequested{};
    }
    now_ = next;
    // The card catches up before interrupts are delivered, so a timer that expires at this instant
    // has already raised its line.
    if (card_ != nullptr) card_->RunUntil(now_);
    ProcessEventsAtNow();
  }
  // The rest of the way holds no event. A handler that waited may have carried time past `target`
  // already, and then nothing is left to do.
  if (target > now_) {
    if (!clock_.WaitUntil(target, interrupt)) {
      shutdownArmed_ = false;
      throw ShutdownRequested{};
    }
    now_ = target;
    if (card_ != nullptr) card_->RunUntil(now_);
  }
}

void Pc::ProcessEventsAtNow() {
  // Equality is enough, because `AdvanceTo` stops at the start of the next period and never steps
  // over it. The scan-out comes before the delivery, so a handler run at this instant cannot alter
  // the picture of the period that just ended.
  if (vga_.RetraceStart(nextRetracePeriod_) == now_) {
    ScanOut();
    ++nextRetracePeriod_;
    copiedInPeriod_ = false;
  }
  TakeKeyboardInput();
  // Keyboard and timer lines are both raised before any delivery, which leaves the order between
  // them to the interrupt controller.
  if (pit_.EdgeAt(now_)) pic_.Raise(kTimerLine);
  DeliverInterrupts();
}

void Pc::ScanOut() {
  if (display_ == nullptr) return;
  if (vga_.Mode() == kModeText) {
    TextScreen screen = text_.Screen();
    screen.sequence = textScreensScanned_++;
    screen.time = now_;
    screen.frame = nextRetracePeriod_ - 1;  // the period that ended now
    display_->ScanOutText(screen);
    return;
  }
  if (vga_.Mode() != kModeGraphics) return;
  scanned_.sequence = picturesScanned_++;
  scanned_.time = now_;
  // Half the pictures of the intro show the memory of the picture before:
  // the copy is taken only when the memory has changed since.
  if (!scannedChanges_ || *scannedChanges_ != vga_.MemoryChanges()) {
    std::copy_n(vga_.Memory().begin(), kScreenBytes, scanned_.pixels.begin());
    // Remembers which state of the memory the pixels show; while the count stays the same, later
    // retraces reuse them.
    scannedChanges_ = vga_.MemoryChanges();
  }
  // The DAC is taken at each retrace, since a palette fade changes the colours without touching
  // screen memory.
  scanned_.dac = vga_.DacValues();
  display_->ScanOut(scanned_);
}

// Delivers pending interrupts one after another. `Dispatch` puts the interrupt flag back after
// each handler, which lets the loop go on; during a handler `inHandler_` keeps this loop from
// starting another.
void Pc::DeliverInterrupts() {
  while (interruptsEnabled_ && !inHandler_) {
    if (!pic_.Pending()) return;
    Dispatch(pic_.Acknowledge());
  }
}

// The vector is read from emulated memory at each delivery, so a handler the program has just
// installed gets the next interrupt.
void Pc::Dispatch(uint8_t vector) {
  const FarPointer target = ReadVector(vector);
  // The CPU clears the interrupt flag on entry; IRET restores it.
  const bool savedFlag = interruptsEnabled_;
  interruptsEnabled_ = false;
  inHandler_ = true;
  // Restoring in a destructor also covers a handler left by an exception, such as the one
  // `DosExit` throws; otherwise the machine would count as inside a handler from then on.
  struct Restore {
    Pc& pc;
    bool flag;
    ~Restore() {
      pc.inHandler_ = false;
      pc.interruptsEnabled_ = flag;
    }
  } restore{*this, savedFlag};
  RunHandler(target, vector);
}

// Runs inside the dispatch already under way, so the flags stay as they are. Chaining to a BIOS
// handler with a hardware vector also sends the end of interrupt.
void Pc::CallHandler(FarPointer target, uint8_t vector) { RunHandler(target, vector); }

// An address with no registered handler gets the BIOS behaviour: the tick count for the timer's
// address alone, and the end of interrupt according to `vector`.
void Pc::RunHandler(FarPointer target, uint8_t vector) {
  if (const auto handler = handlers_.find(target.Packed()); handler != handlers_.end()) {
    handler->second();
    return;
  }
  // BIOS handlers. The timer's counts the ticks of the day; every hardware
  // handler ends its interrupt at the controllers.
  if (target == kBiosTimerHandler) {
    std::span<uint8_t> ticks = Memory(0, kBiosTickCount + 4).subspan(kBiosTickCount);
    uint32_t count = static_cast<uint32_t>(ticks[0]) | static_cast<uint32_t>(ticks[1]) << 8 |
                     static_cast<uint32_t>(ticks[2]) << 16 | static_cast<uint32_t>(ticks[3]) << 24;
    count = WrapAdd<uint32_t>(count, 1);
    // Stored low byte first: a count of 255 (FF 00 00 00) becomes 256 (00 01 00 00).
    for (int i = 0; i < 4; ++i) ticks[static_cast<size_t>(i)] = LowByte(count >> (8 * i));
  }
  if (IsHardwareVector(vector)) {
    // A slave interrupt is in service at both controllers, as it reaches the CPU through a line of
    // the master, so both are told.
    if (vector >= kSlaveVectorBase) pic_.WriteCommand(true, kEndOfInterrupt);
    pic_.WriteCommand(false, kEndOfInterrupt);
  }
}

void Pc::DisableInterrupts() {
  // Interrupts already due are delivered first, while the flag still allows it.
  BeginOperation();
  interruptsEnabled_ = false;
}

void Pc::EnableInterrupts() {
  BeginOperation();
  // Set after `BeginOperation`, so an interrupt held back until now is delivered at the next
  // operation or event, not in this call. Inside a handler the change lasts only until `Dispatch`
  // restores the saved flag.
  interruptsEnabled_ = true;
}

// Addresses follow from the number of handlers registered so far: 0890:0100, 0890:0110, 0890:0120.
// They stay unique because handlers are never removed.
FarPointer Pc::RegisterHandler(std::function<void()> handler) {
  const auto offset = static_cast<uint16_t>(kFirstHandlerOffset + kHandlerStride * handlers_.size());
  const FarPointer address{offset, kProgramCodeSegment};
  handlers_.emplace(address.Packed(), std::move(handler));
  return address;
}

// ---------------------------------------------------------------------------
// Ports

uint8_t Pc::In8(uint16_t port) {
  BeginOperation();
  switch (port) {
    case port::kPicMasterCommand:
      return pic_.ReadCommand(false);
    case port::kPicMasterMask:
      return pic_.ReadMask(false);
    case port::kPicSlaveCommand:
      return pic_.ReadCommand(true);
    case port::kPicSlaveMask:
      return pic_.ReadMask(true);
    case port::kPitCounter0:
      return pit_.ReadCounter0(now_);
    case port::kKeyboardData:
      return keyboard_.Read(now_);
    case port::kDacData:
      return vga_.ReadDacData();
    case port::kInputStatus1: {
      // Sampled before time moves on, so a poll loop sees the status of this instant and the
      // changed one at its next read.
      const uint8_t status = vga_.InputStatus(now_);
      // A poll loop sees nothing new until the status changes: let time run
      // there. Inside a handler too (with interrupts held off), so a handler
      // that waits for the display stalls the machine, as it would on a PC.
      AdvanceTo(vga_.NextStatusChange(now_));
      return status;
    }
    default:
      break;
  }
  for (const AttachedDevice& d : devices_) {
    // The machine's own ports are matched first, then devices in the order they were attached;
    // where ranges overlap, the earlier one answers.
    if (port >= d.first && port <= d.last) return d.device->In8(port);
  }
  return 0xFF;  // nothing drives the bus
}

void Pc::Out8(uint16_t port, uint8_t value) {
  BeginOperation();
  switch (port) {
    case port::kPicMasterCommand:
      pic_.WriteCommand(false, value);
      return;
    case port::kPicMasterMask:
      pic_.WriteMask(false, value);
      return;
    case port::kPicSlaveCommand:
      pic_.WriteCommand(true, value);
      return;
    case port::kPicSlaveMask:
      pic_.WriteMask(true, value);
      return;
    case port::kPitCounter0:
      pit_.WriteCounter0(value, now_);
      return;
    case port::kPitControl:
      pit_.WriteControl(value, now_);
      return;
    case port::kDacReadIndex:
      vga_.WriteDacReadIndex(value);
      return;
    case port::kDacWriteIndex:
      vga_.WriteDacWriteIndex(value);
      return;
    case port::kDacData:
      vga_.WriteDacData(value);
      return;
    default:
      break;
  }
  for (const AttachedDevice& d : devices_) {
    if (port >= d.first && port <= d.last) {
      d.device->Out8(port, value);
      return;
    }
  }
}

// Attached devices come first here, so a card sees a 16-bit read as one access. Other ports are
// read as two operations, low byte first, and an interrupt may be delivered between the halves.
uint16_t Pc::In16(uint16_t port) {
  BeginOperation();
  for (const AttachedDevice& d : devices_) {
    if (port >= d.first && port <= d.last) return d.device->In16(port);
  }
  const uint8_t low = In8(port);
  return MakeWord(low, In8(static_cast<uint16_t>(port + 1)));
}

void Pc::Out16(uint16_t port, uint16_t value) {
  BeginOperation();
  for (const AttachedDevice& d : devices_) {
    if (port >= d.first && port <= d.last) {
      d.device->Out16(port, value);
      return;
    }
  }
  // Writing 1234h to port P sends 34h to P, then 12h to P + 1.
  Out8(port, LowByte(value));
  Out8(static_cast<uint16_t>(port + 1), HighByte(value));
}

void Pc::AttachSoundCard(SoundCard& card, uint16_t basePort) {
  if (card_ != nullptr) throw std::logic_error("the machine has a sound card already");
  card_ = &card;
  // `AttachDevice` keeps a pointer to this adapter, so it lives in a member that is filled once.
  // It turns port numbers into offsets from the base: with base 220h, port 324h reaches the card
  // as 104h.
  cardPorts_.emplace(card, basePort);
  AttachDevice(basePort, static_cast<uint16_t>(basePort + 0x00F), *cardPorts_);
  AttachDevice(static_cast<uint16_t>(basePort + 0x100), static_cast<uint16_t>(basePort + 0x10F), *cardPorts_);
  card.SetIrqRaiser([this](uint8_t line) { pic_.Raise(line); });
  // Brings a card attached after time has begun to run up to the present. Its interrupt line is
  // connected first, so a timer that expires meanwhile is not lost.
  card.RunUntil(now_);
}

// Both ends of the range are included. Only a pointer is kept, so the device must outlive its use
// by the machine.
void Pc::AttachDevice(uint16_t firstPort, uint16_t lastPort, PortDevice& device) {
  devices_.push_back({firstPort, lastPort, &device});
}

// ---------------------------------------------------------------------------
// Memory

std::span<uint8_t> Pc::Memory(uint16_t segment, uint32_t bytes) {
  const uint32_t start = Linear(segment, 0);
  // The subtraction cannot wrap, as the highest start, FFFFh * 16 = 1,048,560, still lies inside
  // the space; that segment offers 16 bytes.
  if (bytes > kAddressSpaceBytes - start) {
    throw std::out_of_range("memory access past the 1 MiB address space");
  }
  return std::span<uint8_t>(memory_).subspan(start, bytes);
}

// Each vector takes four bytes, offset before segment and low byte first: vector 8 is at 20h to
// 23h.
FarPointer Pc::ReadVector(uint8_t vector) {
  const uint32_t at = vector * 4u;
  return FarPointer{MakeWord(memory_[at], memory_[at + 1]), MakeWord(memory_[at + 2], memory_[at + 3])};
}

void Pc::WriteVector(uint8_t vector, FarPointer handler) {
  const uint32_t at = vector * 4u;
  memory_[at] = LowByte(handler.offset);
  memory_[at + 1] = HighByte(handler.offset);
  memory_[at + 2] = LowByte(handler.segment);
  memory_[at + 3] = HighByte(handler.segment);
}

// ---------------------------------------------------------------------------
// Video BIOS and screen

void Pc::SetVideoMode(uint8_t mode) {
  BeginOperation();
  // The keep-memory bit is masked off, so 93h counts as leaving text mode and 83h does not. The
  // text screen must be handed over before `SetMode`, while it can still be read as it stood.
  if (display_ != nullptr && vga_.Mode() == kModeText && (mode & ~kModeKeepMemoryBit) != kModeText) {
    display_->ScanOutTextAtModeSet(CurrentTextScreen());
  }
  vga_.SetMode(mode, now_);
  // Periods are counted afresh from the mode set, so the next display event is the start of period
  // 1 and the new mode's first copy need not wait.
  nextRetracePeriod_ = 1;
  copiedInPeriod_ = false;
  if (vga_.Mode() == kModeText) text_.SetMode(mode);
  // Compares the unmasked mode: a set with the keep-memory bit leaves the console's text in place.
  if (mode == kModeText && console_ != nullptr) console_->Clear();
}

TextScreen Pc::CurrentTextScreen() const {
  TextScreen screen = text_.Screen();
  // The number the next text screen scanned out will carry; it is not used up here.
  screen.sequence = textScreensScanned_;
  screen.time = now_;
  screen.frame = vga_.PeriodAt(now_);
  return screen;
}

void Pc::BiosWriteCharAtCursor(char c, uint8_t attribute, uint8_t page, uint16_t count) {
  BeginOperation();
  // In the graphics mode the BIOS would draw a glyph into the picture; the
  // machine only shows text-mode characters, on the text page and the host's
  // console.
  if (vga_.Mode() != kModeText) return;
  text_.WriteCharacters(static_cast<uint8_t>(c), attribute, page, count);
  if (console_ != nullptr && count > 0) console_->PutCharAtCursor(c, count);
}

// The copy is marked only after the wait, because the retrace waited for clears the mark.
// `WriteScreen` does not set it, so partial writes are not paced.
void Pc::CopyToScreen(std::span<const uint8_t> bytes) {
  AwaitScreenCopy();
  vga_.WriteMemory(0, bytes);
  copiedInPeriod_ = true;
}

void Pc::AwaitScreenCopy() {
  BeginOperation();
  // The first copy in a period goes ahead at once. A second one runs time to the next retrace,
  // where the first is scanned out and `ProcessEventsAtNow` clears the mark.
  if (copiedInPeriod_) AdvanceTo(vga_.RetraceStart(nextRetracePeriod_));
}

void Pc::ReadScreen(uint32_t offset, std::span<uint8_t> bytes) {
  BeginOperation();
  const auto memory = vga_.Memory();
  for (size_t i = 0; i < bytes.size(); ++i) {
    const size_t at = offset + i;
    bytes[i] = at < memory.size() ? memory[at] : 0;
  }
}

void Pc::WriteScreen(uint32_t offset, std::span<const uint8_t> bytes) {
  BeginOperation();
  vga_.WriteMemory(offset, bytes);
}

// ---------------------------------------------------------------------------
// DOS

bool Pc::DosResizeBlock(uint16_t segment, uint16_t paragraphs) {
  BeginOperation();
  return dos_.Resize(segment, paragraphs);
}

std::optional<uint16_t> Pc::DosAllocate(uint16_t paragraphs) {
  BeginOperation();
  return dos_.Allocate(paragraphs);
}

void Pc::DosPrint(std::string_view text) {
  BeginOperation();
  // Without a '$' `find` gives `npos`, and `substr` then takes the whole text; "Done$x" prints
  // "Done".
  const std::string_view printed = text.substr(0, text.find('$'));
  // DOS's console output in the graphics mode draws through the BIOS into
  // the picture; the machine keeps it to the host's console.
  if (vga_.Mode() == kModeText) text_.DosWrite(printed);
  if (console_ != nullptr) console_->Write(printed);
}

void Pc::DosExit(uint8_t code) {
  // With a shutdown armed and requested, this throws `ShutdownRequested` and the exit code is
  // never delivered.
  BeginOperation();
  throw ProgramTerminated{code};
}

// Arms the shutdown point so that the host can break the wait. On the early return it needs no
// disarming, because the throw has already done that.
bool Pc::IdleUntil(MachineTime until) {
  ArmShutdownPoint(true);
  try {
    BeginOperation();
    // `now_` is read after `BeginOperation`, which may have moved it; an `until` already past
    // leaves time where it is.
    AdvanceTo(std::max(until, now_));
  } catch (const ShutdownRequested&) {
    return false;
  }
  ArmShutdownPoint(false);
  return true;
}

}  // namespace ironbars::platform
