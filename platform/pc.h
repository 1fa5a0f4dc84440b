#pragma once
// Our software PC: the one object through which the intro reaches hardware,
// BIOS and DOS. It owns the device models, conventional memory, the
// interrupt vector table and machine time, and it is driven by a clock
// driver (virtual or wall).
//
// Interrupts are delivered on the calling thread at the operations the main
// line calls: before an operation takes effect, every interrupt that has
// fallen due is delivered, one at a time and in order, each at its own
// machine time, unless interrupts are disabled. A handler never nests and
// the main line only sees shared state change between two operations.
//
// Waiting never spins: a read of the input status register returns the
// status of now and then lets time run to the status's next change, and a
// second whole-screen copy in one display period first waits for the next.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/machine_time.h"
#include "platform/page_aligned.h"
#include "platform/pic.h"
#include "platform/pit.h"
#include "platform/sound_card.h"
#include "platform/text_mode.h"
#include "platform/vga.h"

namespace ironbars::platform {

struct FarPointer {
  uint16_t offset = 0;
  uint16_t segment = 0;
  constexpr uint32_t Packed() const { return static_cast<uint32_t>(segment) << 16 | offset; }
  friend constexpr bool operator==(FarPointer, FarPointer) = default;
};

// One picture as the display showed it during the period that ended at
// `time`: screen memory and the DAC as they stood at that retrace start.
struct Picture {
  uint64_t sequence = 0;  // graphics pictures handed out so far, from 0
  MachineTime time = 0;
  std::array<uint8_t, kScreenBytes> pixels{};
  Dac dac{};
};

class DisplaySink {
 public:
  virtual ~DisplaySink() = default;
  // Called on the machine's thread at each retrace start in graphics mode.
  virtual void ScanOut(const Picture& picture) = 0;
  // Called on the machine's thread at each retrace start in text mode, with
  // the screen of the period that ended (platform/text_screen.h draws it).
  virtual void ScanOutText(const TextScreen& /*screen*/) {}
  // Called on the machine's thread when a mode set leaves text mode, with
  // the text screen as it stood: on show since the last text-mode retrace
  // (or power-on), a period no retrace ended. The intro's start text lives
  // only here, since it takes no machine time.
  virtual void ScanOutTextAtModeSet(const TextScreen& /*screen*/) {}
};

// The DOS text output as the host passes it on (a terminal or a log); the
// text page of the screen gets the same characters.
class TextConsole {
 public:
  virtual ~TextConsole() = default;
  virtual void Write(std::string_view text) = 0;             // at the cursor, moving it
  virtual void PutCharAtCursor(char c, uint16_t count) = 0;  // at the cursor, not moving it
  virtual void Clear() = 0;                                  // the text mode set clears the screen
};

// A card on the I/O bus, claiming a range of ports.
class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t In8(uint16_t port) = 0;
  virtual void Out8(uint16_t port, uint8_t value) = 0;
  virtual uint16_t In16(uint16_t port);
  virtual void Out16(uint16_t port, uint16_t value);
};

struct PcConfig {
  // Conventional memory free for the program at start (it owns all of it).
  uint32_t freeMemoryBytes = 600'000;
  // The DOS command tail as stored at PSP:81h, normally with a leading
  // blank; at most kMaxCommandTail characters, no carriage return.
  std::string commandTail;
  // "NAME=value" strings for the environment block, in order.
  std::vector<std::string> environment;
  // The monitor's frame timing in mode 13h: VGA's 70.086 Hz unless a test
  // says otherwise. The text mode keeps its own (kTextModeTiming).
  DisplayTiming display;
};

// How long the hosts keep the exit text on show at the DOS prompt after the
// program has ended, unless --exit-hold says otherwise; the golden run holds
// it as long.
inline constexpr double kDefaultExitHoldSeconds = 5.0;

// Thrown by DosExit: the program has ended with this exit code.
struct ProgramTerminated {
  uint8_t code;
};

// Thrown by the main line's next operation after the host asked the
// presentation to end (window closed, Ctrl+C), while a shutdown point is armed.
struct ShutdownRequested {};

// How far the host's clock may run ahead of the main line before it catches
// up: 4 ms, well above a sleep's usual overshoot (tens of microseconds), well
// below a frame.
inline constexpr MachineTime kHostLagAllowance = kPitInputHz / 250;

class Pc {
 public:
  static constexpr uint16_t kEnvironmentSegment = 0x0080;
  static constexpr uint32_t kEnvironmentCapacity = 32'768;
  static constexpr uint16_t kProgramSegment = 0x0880;   // the program prefix
  static constexpr uint16_t kConventionalTop = 0xA000;  // 640 KiB
  static constexpr uint32_t kMaxFreeMemoryBytes = (kConventionalTop - kProgramSegment) * 16u;
  static constexpr size_t kMaxCommandTail = 126;
  static constexpr FarPointer kBiosTimerHandler{0xFEA5, 0xF000};
  static constexpr FarPointer kBiosDefaultHandler{0xFF53, 0xF000};

  // Throws std::invalid_argument for a config the machine cannot hold.
  Pc(ClockDriver& clock, PcConfig config = {}, DisplaySink* display = nullptr, TextConsole* console = nullptr);
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  // Runs a program to its end; returns its exit code (0 when it returns).
  int Run(const std::function<void()>& program);

  // --- host side -------------------------------------------------------
  // Thread-safe.
  void RequestShutdown();
  bool ShutdownWasRequested() const { return shutdownRequested_.load(); }
  // Thread-safe: a scan code from the host's keyboard.
  void PostKey(uint8_t scanCode) { keyboard_.Post(scanCode); }
  // Machine thread: a scan code that arrives at machine time `at`.
  void ScheduleKey(MachineTime at, uint8_t scanCode) { keyboard_.Schedule(at, scanCode); }

  // --- CPU -------------------------------------------------------------
  void DisableInterrupts();
  void EnableInterrupts();
  bool InterruptsEnabled() const { return interruptsEnabled_; }
  // The code address of a handler, to be stored in a vector.
  FarPointer RegisterHandler(std::function<void()> handler);
  // From inside a handler: passes the interrupt on to the handler at
  // `target` (a chained handler), as a far call with the flags pushed would.
  void CallHandler(FarPointer target, uint8_t vector);
  // A shutdown request makes the next operation throw ShutdownRequested
  // only while armed; the throw disarms it, so the shutdown path's own
  // operations run normally.
  void ArmShutdownPoint(bool armed) { shutdownArmed_ = armed; }

  // --- I/O ports -------------------------------------------------------
  uint8_t In8(uint16_t port);
  void Out8(uint16_t port, uint8_t value);
  uint16_t In16(uint16_t port);
  void Out16(uint16_t port, uint16_t value);
  void AttachDevice(uint16_t firstPort, uint16_t lastPort, PortDevice& device);
  // Puts the sound card on the bus at `basePort` (ports base+000h-00Fh and
  // base+100h-10Fh); its timer interrupts reach the interrupt controllers on
  // the line its IRQ latch selects. At most one card.
  void AttachSoundCard(SoundCard& card, uint16_t basePort);

  // --- memory ----------------------------------------------------------
  // Conventional memory at segment:0; throws std::out_of_range past 1 MiB.
  std::span<uint8_t> Memory(uint16_t segment, uint32_t bytes);
  // Direct access to the interrupt vector table at 0000:0000.
  FarPointer ReadVector(uint8_t vector);
  void WriteVector(uint8_t vector, FarPointer handler);

  // --- video BIOS and screen memory --------------------------------------
  // The BIOS's mode set: 03h or 13h; bit 7 set keeps video memory, else the
  // new mode's memory is cleared. Mode 03h puts the cursor at (0,0). Leaving
  // text mode hands the display the text screen as it stood.
  void SetVideoMode(uint8_t mode);
  // INT 10h function 09h: `count` copies at the cursor, which does not move;
  // in text mode into the text page, with the attribute.
  void BiosWriteCharAtCursor(char c, uint8_t attribute, uint8_t page, uint16_t count);
  // A whole-screen copy into A000:0000 (at most 64,000 bytes count). A
  // second copy in one display period first waits for the next retrace.
  void CopyToScreen(std::span<const uint8_t> bytes);
  // That wait alone: the machine run on to where a copy made next would be
  // written, so that the host may finish the bytes meanwhile.
  void AwaitScreenCopy();
  std::span<const uint8_t, kVideoWindowBytes> ScreenMemory() const { return vga_.Memory(); }
  void WriteScreen(uint32_t offset, std::span<const uint8_t> bytes);
  // Reads screen memory from `offset` into `bytes` (the off-screen bytes of
  // the 64 KiB window read as 0).
  void ReadScreen(uint32_t offset, std::span<uint8_t> bytes);

  // --- DOS -------------------------------------------------------------
  [[nodiscard]] bool DosResizeBlock(uint16_t segment, uint16_t paragraphs);
  [[nodiscard]] std::optional<uint16_t> DosAllocate(uint16_t paragraphs);
  // Prints up to the first '$' (the whole text if it has none): to the host's
  // console and, in text mode, at the cursor of the text page (CR, LF,
  // backspace, bell and tab act as on DOS's console; the page scrolls).
  void DosPrint(std::string_view text);
  [[noreturn]] void DosExit(uint8_t code);
  // After the program has ended, DOS waits at its prompt while machine time
  // runs on to `until`: retraces scan out, interrupts are delivered. Returns
  // false, early, when the host asks the machine to end.
  [[nodiscard]] bool IdleUntil(MachineTime until);
  FarPointer DosGetVector(uint8_t vector) { return ReadVector(vector); }
  void DosSetVector(uint8_t vector, FarPointer handler) { WriteVector(vector, handler); }
  uint16_t ProgramPrefixSegment() const { return kProgramSegment; }

  // --- inspection, for the host and tests ----------------------------------
  MachineTime Now() const { return now_; }
  const Vga& vga() const { return vga_; }
  const TextMode& text() const { return text_; }
  // The text screen as it stands now, in the current period.
  TextScreen CurrentTextScreen() const;
  const Pic& pic() const { return pic_; }
  // The byte in the keyboard controller's data port, without reading it
  // (a read would let the next byte follow).
  uint8_t KeyboardData() const { return keyboard_.Data(); }

 private:
  void BeginOperation();
  void TakeKeyboardInput();
  void AdvanceTo(MachineTime target);
  MachineTime NextEventAfterNow() const;
  void ProcessEventsAtNow();
  void DeliverInterrupts();
  void Dispatch(uint8_t vector);
  void RunHandler(FarPointer target, uint8_t vector);
  void ScanOut();
  void BuildEnvironment(const std::vector<std::string>& environment);
  void BuildProgramPrefix(const std::string& commandTail);
  uint32_t Linear(uint16_t segment, uint32_t offset) const { return segment * 16u + offset; }

  ClockDriver& clock_;
  DisplaySink* display_;
  TextConsole* console_;

  std::vector<uint8_t, PageAlignedAllocator<uint8_t>> memory_;  // 1 MiB of real-mode address space
  Vga vga_;
  TextMode text_;  // on memory_'s B8000h-BFFFFh
  Pit pit_;
  Pic pic_;
  Keyboard keyboard_;
  DosMemory dos_;

  struct AttachedDevice {
    uint16_t first;
    uint16_t last;
    PortDevice* device;
  };
  std::vector<AttachedDevice> devices_;
  class CardPorts final : public PortDevice {
   public:
    CardPorts(SoundCard& card, uint16_t base) : card_(card), base_(base) {}
    uint8_t In8(uint16_t port) override { return card_.In8(static_cast<uint16_t>(port - base_)); }
    void Out8(uint16_t port, uint8_t value) override { card_.Out8(static_cast<uint16_t>(port - base_), value); }
    uint16_t In16(uint16_t port) override { return card_.In16(static_cast<uint16_t>(port - base_)); }
    void Out16(uint16_t port, uint16_t value) override { card_.Out16(static_cast<uint16_t>(port - base_), value); }

   private:
    SoundCard& card_;
    uint16_t base_;
  };
  SoundCard* card_ = nullptr;
  std::optional<CardPorts> cardPorts_;
  std::unordered_map<uint32_t, std::function<void()>> handlers_;

  MachineTime now_ = 0;
  uint64_t nextRetracePeriod_ = 1;  // the period whose start is the next display event
  bool copiedInPeriod_ = false;
  uint64_t picturesScanned_ = 0;
  // The picture handed to the display at each retrace, filled anew each
  // time: a fresh one would first be cleared, 64 KB more to write.
  Picture scanned_;
  std::optional<uint64_t> scannedChanges_;  // the memory's changes when its pixels were copied
  uint64_t textScreensScanned_ = 0;
  bool interruptsEnabled_ = true;
  bool inHandler_ = false;
  bool shutdownArmed_ = false;
  std::atomic<bool> shutdownRequested_{false};
};

}  // namespace ironbars::platform
