#include "host/machine_run.h"

#include "host/session.h"
#include "host/thread_name.h"

namespace ironbars::host {

MachineRelay::MachineRelay(const HostOutputs& host, PlayerClock& clock, std::optional<JumpTarget> target)
    : host_(host), clock_(clock), target_(target) {}

void MachineRelay::JumpTo(const JumpTarget& target) {
  std::lock_guard lock(mutex_);
  target_ = target;
}

MachineStatus MachineRelay::Status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void MachineRelay::ScanOut(const platform::Picture& picture) {
  const uint16_t phase = timeline_ != nullptr ? timeline_->TimelinePhase : 0;
  {
    std::lock_guard lock(mutex_);
    if (clock_.CatchingUp()) {
      if (target_ && !target_->ReachedBy(picture.time, phase)) {
        status_ = {picture.time, phase, false};
        return;
      }
      // The target's picture: shown, and the machine goes on live from it.
      target_.reset();
      clock_.GoLive(picture.time);
    }
  }
  if (attached_.load()) host_.pictures.ScanOut(picture);
  // Only now: whoever reads the status (the window's title) finds the
  // picture it names already handed over.
  std::lock_guard lock(mutex_);
  status_ = {picture.time, phase, false};
}

void MachineRelay::ScanOutText(const platform::TextScreen& screen) {
  {
    std::lock_guard lock(mutex_);
    // The presentation ended before the target: it goes on live from here.
    if (clock_.CatchingUp()) {
      target_.reset();
      clock_.GoLive(screen.time);
    }
  }
  if (attached_.load()) host_.pictures.ScanOutText(screen);
  // As for a picture: the status names the text screen once it is handed over.
  std::lock_guard lock(mutex_);
  status_.time = screen.time;
  status_.textMode = true;
}

void MachineRelay::ScanOutTextAtModeSet(const platform::TextScreen& screen) {
  // The start text: shown only by a run live from power-on.
  if (attached_.load() && !clock_.CatchingUp()) host_.pictures.ScanOutTextAtModeSet(screen);
}

void MachineRelay::Write(std::string_view text) {
  if (!Speaks()) return;
  host_.console.Write(text);
  ShowTextPage();
}

void MachineRelay::PutCharAtCursor(char c, uint16_t count) {
  if (!Speaks()) return;
  host_.console.PutCharAtCursor(c, count);
  ShowTextPage();
}

void MachineRelay::ShowTextPage() {
  // Machine time stands still while the instruments are synthesized, but
  // the wall clock runs on: what DOS and the BIOS write shows at once (the
  // spinner turning), with no retrace to carry it. The text page already
  // holds what the console was just given.
  if (machine_ != nullptr && machine_->vga().Mode() == platform::kModeText) {
    host_.pictures.ScanOutText(machine_->CurrentTextScreen());
  }
}

void MachineRelay::Clear() {
  // The text mode's set: the intro's shutdown path, whose exit text is always
  // the program's to print, even when a jump ran past the end.
  ended_ = true;
  if (Speaks()) host_.console.Clear();
}

void MachineRelay::WriteFrames(std::span<const int16_t> interleaved) {
  if (host_.audio != nullptr && attached_.load() && !clock_.CatchingUp()) host_.audio->WriteFrames(interleaved);
}

MachineRun::MachineRun(const HostOutputs& host, std::optional<JumpTarget> target, bool paused)
    : clock_(target ? PlayerClock::Start::kCatchingUp : PlayerClock::Start::kLive, paused),
      relay_(host, clock_, target),
      pc_(clock_, MachineConfig(host.options), &relay_, &relay_) {
  if (host.audio != nullptr) {
    AttachCard(host.options, pc_, card_);
    card_.SetAudioSink(&relay_);
  }
  ScheduleEscape(host.options, pc_);
  relay_.WatchMachine(pc_);
  intro_.emplace(pc_);
  relay_.Watch(intro_->frameClock.state);
  const platform::MachineTime hold = platform::ClocksInSeconds(host.options.exitHoldSeconds);
  thread_ = std::thread([this, hold, finished = host.finished] {
    NameThisThread("machine");
    try {
      exitCode_ = pc_.Run([this] { intro_->Main(); });
      // DOS's prompt under the exit text, until the hold is over or the
      // host ends it (a key, the window closed, the run let go).
      holding_.store(true);
      static_cast<void>(pc_.IdleUntil(pc_.Now() + hold));
    } catch (...) {
      failure_ = std::current_exception();
    }
    finished_.store(true);
    if (finished) finished();
  });
}

MachineRun::~MachineRun() {
  relay_.Detach();
  clock_.SetPaused(false);
  clock_.CatchUp();
  pc_.RequestShutdown();
  if (thread_.joinable()) thread_.join();
}

int MachineRun::Join() {
  if (thread_.joinable()) thread_.join();
  if (failure_) std::rethrow_exception(failure_);
  return exitCode_;
}

void MachineRun::Quit() {
  clock_.SetPaused(false);
  pc_.RequestShutdown();
}

void MachineRun::RunOnTo(const JumpTarget& target) {
  relay_.JumpTo(target);
  clock_.CatchUp();
}

}  // namespace ironbars::host
