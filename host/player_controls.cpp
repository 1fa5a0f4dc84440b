/*
 * Turns keys into host commands and jump commands into targets, and prepares what the window shows
 * about them. For a jump, JumpTargetFor computes the landing point from the machine's status, and
 * RunsOnTo then tells whether the present machine can still get there. Those functions keep no
 * state. Notices, PointerIdle and RateMeter do, and they take the time in milliseconds from the
 * caller instead of reading a clock.
 */
#include "host/player_controls.h"

#include <algorithm>
#include <cstdio>

#include "runtime/frame_clock.h"

namespace ironbars::host {

HostCommand HostCommandFor(SDL_Scancode key, uint16_t modifiers) {
  const bool alt = (modifiers & KMOD_ALT) != 0;
  switch (key) {
    case SDL_SCANCODE_F12:
      return HostCommand::kScreenshot;
    case SDL_SCANCODE_F11:
      return HostCommand::kFullscreen;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      // Without Alt both Enter keys are left to the intro.
      return alt ? HostCommand::kFullscreen : HostCommand::kNone;
    case SDL_SCANCODE_SPACE:
      return HostCommand::kPause;
    case SDL_SCANCODE_R:
    case SDL_SCANCODE_1:
    case SDL_SCANCODE_KP_1:
      return HostCommand::kOpening;
    case SDL_SCANCODE_2:
    case SDL_SCANCODE_KP_2:
      return HostCommand::kModelScene;
    case SDL_SCANCODE_3:
    case SDL_SCANCODE_KP_3:
      return HostCommand::kClosingScene;
    case SDL_SCANCODE_LEFT:
      return HostCommand::kBack;
    case SDL_SCANCODE_RIGHT:
      return HostCommand::kForward;
    case SDL_SCANCODE_M:
    case SDL_SCANCODE_MUTE:
    case SDL_SCANCODE_AUDIOMUTE:
      return HostCommand::kMute;
    case SDL_SCANCODE_9:
    case SDL_SCANCODE_VOLUMEDOWN:
      return HostCommand::kVolumeDown;
    case SDL_SCANCODE_0:
    case SDL_SCANCODE_VOLUMEUP:
      return HostCommand::kVolumeUp;
    case SDL_SCANCODE_TAB:
      // Alt+Tab belongs to the desktop.
      return alt ? HostCommand::kNone : HostCommand::kOverlay;
    case SDL_SCANCODE_Q:
      return HostCommand::kQuit;
    default:
      return HostCommand::kNone;
  }
}

Scene SceneOf(const MachineStatus& status) {
  // Text mode decides before the phase is looked at, whatever the phase is.
  if (status.textMode) return Scene::kText;
  // Tested from the latest phase back: a phase this far on would pass the next test as well and be
  // taken for the model scene.
  if (status.phase >= runtime::kIdlePhase) return Scene::kClosing;
  if (status.phase >= runtime::kModelScriptPhase) return Scene::kModel;
  return Scene::kOpening;
}

const char* SceneName(Scene scene) {
  switch (scene) {
    case Scene::kOpening:
      return "opening";
    case Scene::kModel:
      return "model scene";
    case Scene::kClosing:
      return "closing scene";
    case Scene::kText:
      return "exit text";
  }
  return "";
}

JumpTarget JumpTargetFor(HostCommand command, const MachineStatus& status) {
  // The skip in machine time units, so that it can be added to and taken from a status time
  // directly.
  constexpr platform::MachineTime kSkip = kSkipSeconds * platform::kPitInputHz;
  switch (command) {
    case HostCommand::kModelScene:
      // Time 0 is always reached, so the phase alone decides; for back and forward, phase 0 leaves
      // it to the time alone.
      return {0, runtime::kModelScriptPhase};
    case HostCommand::kClosingScene:
      return {0, runtime::kIdlePhase};
    case HostCommand::kBack:
      // Compared before subtracting, so the result cannot pass below zero: from 12 s it goes to 7
      // s, from 3 s to 0.
      return {status.time > kSkip ? status.time - kSkip : 0, 0};
    case HostCommand::kForward:
      return {status.time + kSkip, 0};
    default:
      return {};  // the opening's first picture
  }
}

bool RunsOnTo(const JumpTarget& target, const MachineStatus& status) {
  // Machine time only goes forward. At 12 s, forward aims at 17 s and can run on; back aims at 7
  // s, which 12 s already satisfies, so the answer is false.
  return !status.textMode && !target.ReachedBy(status.time, status.phase);
}

std::string FormatMachineTime(platform::MachineTime time) {
  // Hundredths of a second, rounded down. 83.456 s gives 8345: 8345 / 6000 = 1 minute, 83 % 60 =
  // 23 seconds and 45 hundredths, shown as 1:23.45.
  const uint64_t centis = MulDivFloor(time, 100, platform::kPitInputHz);
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu.%02llu", static_cast<unsigned long long>(centis / 6000),
                static_cast<unsigned long long>(centis / 100 % 60), static_cast<unsigned long long>(centis % 100));
  return text;
}

std::string WindowTitle(bool paused, bool muted, const MachineStatus& status) {
  if (!paused) return muted ? "Ironbars (muted)" : "Ironbars";
  return "Ironbars (paused at " + FormatMachineTime(status.time) + ", " + SceneName(SceneOf(status)) +
         (muted ? ", muted)" : ")");
}

void Notices::Show(Kind kind, std::string text, uint32_t nowMs, uint32_t forMs) {
  notices_[kind] = {std::move(text), nowMs + forMs};
}

std::vector<std::string> Notices::Showing(uint32_t nowMs) {
  std::vector<std::string> texts;
  for (auto it = notices_.begin(); it != notices_.end();) {
    // The signed difference stays right when the millisecond counter wraps: until 0x10 at
    // 0xFFFFFFF0 leaves 32 ms. At exactly untilMs the notice is gone.
    if (static_cast<int32_t>(it->second.untilMs - nowMs) <= 0) {
      // erase returns the following element, so the loop must not advance again.
      it = notices_.erase(it);
      continue;
    }
    texts.push_back(it->second.text);
    ++it;
  }
  return texts;
}

std::optional<uint32_t> Notices::NextChange() const {
  std::optional<uint32_t> next;
  // The map is ordered by kind, not by time, so the whole of it is searched. An expired notice
  // counts until Showing has erased it.
  for (const auto& [kind, notice] : notices_) next = std::min(next.value_or(notice.untilMs), notice.untilMs);
  return next;
}

std::optional<uint32_t> PointerIdle::NextChange(uint32_t nowMs, bool fullscreen) const {
  // Once hidden, only a movement or leaving fullscreen brings the pointer back, and neither has a
  // time to wait for.
  if (Hidden(nowMs, fullscreen)) return std::nullopt;
  return lastMoveMs_ + kHideAfterMs;
}

void RateMeter::Tick(uint32_t nowMs) {
  ticks_.push_back(nowMs);
  // Called for its pruning, so that the list holds no more than a second of ticks even if the rate
  // is never read.
  PerSecond(nowMs);
}

double RateMeter::PerSecond(uint32_t nowMs) {
  // The window is one second, so the count is the rate itself. At 5000 a tick from 4001 stays and
  // one from 4000 goes.
  std::erase_if(ticks_, [nowMs](uint32_t t) { return nowMs - t >= 1000; });
  return static_cast<double>(ticks_.size());
}

}  // namespace ironbars::host
