#pragma once
// One power-on of the live machine: a Pc with its card and a freshly loaded
// intro on its own thread ("machine"), on a player clock, from power-on to
// the program's exit and the exit text's hold at the DOS prompt.
//
// A run passes on what the machine shows (pictures, the card's sound, the
// DOS text) while it is the one on show and live. Catching up to a jump's
// target it holds them back, and it goes live at the target's picture. A
// run that is let go says nothing more: it runs free (it never waits) and
// leaves through the intro's shutdown path.

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "host/options.h"
#include "host/player_clock.h"
#include "host/player_controls.h"
#include "platform/pc.h"
#include "program/intro.h"

namespace ironbars::host {

// What every run shares on the host. `audio` is null where there is no
// audio device: the machine then has no card, as with --no-card, and the
// intro plays without music. `finished` is called on the machine's thread as
// the program ends.
struct HostOutputs {
  const Options& options;
  platform::DisplaySink& pictures;
  platform::TextConsole& console;
  platform::AudioSink* audio = nullptr;
  std::function<void()> finished;
};

// Between one machine and the host: passes on, holds back, goes live, and
// keeps the machine's status for the host.
class MachineRelay final : public platform::DisplaySink, public platform::TextConsole, public platform::AudioSink {
 public:
  MachineRelay(const HostOutputs& host, PlayerClock& clock, std::optional<JumpTarget> target);

  // Before the machine starts: where the timeline's phase is read.
  void Watch(const runtime::FrameClockState& timeline) { timeline_ = &timeline; }
  // Before the machine starts: whose text page the DOS text shows on.
  void WatchMachine(const platform::Pc& pc) { machine_ = &pc; }
  // Any thread: from now on nothing of this machine reaches the host.
  void Detach() { attached_.store(false); }
  // Host thread, before the clock catches up: the jump's target.
  void JumpTo(const JumpTarget& target);
  MachineStatus Status() const;

  // The machine's thread.
  void ScanOut(const platform::Picture& picture) override;
  void ScanOutText(const platform::TextScreen& screen) override;
  void ScanOutTextAtModeSet(const platform::TextScreen& screen) override;
  void Write(std::string_view text) override;
  void PutCharAtCursor(char c, uint16_t count) override;
  void Clear() override;
  void WriteFrames(std::span<const int16_t> interleaved) override;

 private:
  bool Speaks() const { return attached_.load() && (ended_ || !clock_.CatchingUp()); }
  void ShowTextPage();

  const HostOutputs& host_;
  PlayerClock& clock_;
  const runtime::FrameClockState* timeline_ = nullptr;
  const platform::Pc* machine_ = nullptr;
  std::atomic<bool> attached_{true};
  bool ended_ = false;  // the machine's thread only: the shutdown path has begun
  mutable std::mutex mutex_;
  std::optional<JumpTarget> target_;
  MachineStatus status_;
};

class MachineRun {
 public:
  // Live from power-on, or first catching up to `target`; paused or not.
  MachineRun(const HostOutputs& host, std::optional<JumpTarget> target, bool paused);
  // Lets the run go (see above) and waits for its thread.
  ~MachineRun();
  MachineRun(const MachineRun&) = delete;
  MachineRun& operator=(const MachineRun&) = delete;

  bool Finished() const { return finished_.load(); }
  // The program has ended and the machine waits at DOS's prompt under the
  // exit text (--exit-hold); EndHold ends that wait at once.
  bool Holding() const { return holding_.load() && !finished_.load(); }
  void EndHold() { Quit(); }
  // After Finished: the program's exit status; rethrows what escaped it.
  int Join();

  void PostKey(uint8_t code) { pc_.PostKey(code); }
  void SetPaused(bool paused) { clock_.SetPaused(paused); }
  // Quit: the intro's shutdown path (which must not wait for a resume).
  void Quit();
  // Runs on to `target` on virtual time, then live.
  void RunOnTo(const JumpTarget& target);
  MachineStatus Status() const { return relay_.Status(); }

 private:
  PlayerClock clock_;
  MachineRelay relay_;
  platform::Pc pc_;
  platform::SoundCard card_;
  std::optional<program::Intro> intro_;
  std::thread thread_;
  std::atomic<bool> holding_{false};
  std::atomic<bool> finished_{false};
  int exitCode_ = 0;
  std::exception_ptr failure_;  // what escaped the machine, handed to the host thread
};

}  // namespace ironbars::host
