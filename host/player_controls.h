#pragma once
// The player's controls in the live window: which keys the host takes for
// itself (they never reach the intro, press or release), where a jump lands,
// and what the window shows about it (title, notices, the pointer).
//
// The intro reads only Esc, so every other key can be the host's:
//   Space      pause and resume (the machine's clock stops)
//   R, 1       the start of the opening;  2, 3  the model and closing scenes
//   Left/Right back or on 5 seconds
//   M          mute;  9/0 and the volume keys: volume down and up
//   Tab        the overlay: machine time, scene, timeline phase, frame rate
//   Q, Ctrl+Q  quit through the intro's shutdown path
//   F11, Alt+Enter fullscreen;  F12 a screenshot
// The keys not listed (Esc among them) go to the machine's keyboard.

#include <SDL.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine_time.h"

namespace ironbars::host {

enum class HostCommand {
  kNone,  // not the host's: the key goes to the intro
  kScreenshot,
  kFullscreen,
  kPause,
  kOpening,
  kModelScene,
  kClosingScene,
  kBack,
  kForward,
  kMute,
  kVolumeDown,
  kVolumeUp,
  kOverlay,
  kQuit,
};

HostCommand HostCommandFor(SDL_Scancode key, uint16_t modifiers);

// What the machine showed last, as the host knows it.
struct MachineStatus {
  platform::MachineTime time = 0;  // of the last picture
  uint16_t phase = 0;              // TimelinePhase then
  bool textMode = false;           // the presentation is over: the text screen
};

enum class Scene { kOpening, kModel, kClosing, kText };
// By the timeline's phase: the opening (its three lines of lettering and the
// interlude), the model scene's script, then the closing scene.
Scene SceneOf(const MachineStatus& status);
const char* SceneName(Scene scene);

// Where a jump lands: the first picture at or after `time` whose timeline
// phase is `phase` or later.
struct JumpTarget {
  platform::MachineTime time = 0;
  uint16_t phase = 0;
  bool ReachedBy(platform::MachineTime pictureTime, uint16_t picturePhase) const {
    return pictureTime >= time && picturePhase >= phase;
  }
  friend bool operator==(const JumpTarget&, const JumpTarget&) = default;
};

inline constexpr int64_t kSkipSeconds = 5;

// The target of a jump command (kOpening to kForward) from the machine's
// present status. Back stops at power-on.
JumpTarget JumpTargetFor(HostCommand command, const MachineStatus& status);
// True when the machine on show gets to `target` by running on; otherwise
// the jump starts a machine from power-on.
bool RunsOnTo(const JumpTarget& target, const MachineStatus& status);

// m:ss.cc of machine time.
std::string FormatMachineTime(platform::MachineTime time);
// "Ironbars", with "(muted)" or, paused, where and when it stands.
std::string WindowTitle(bool paused, bool muted, const MachineStatus& status);

// Short texts over the picture, each shown for a while; a new one of the
// same kind replaces the old.
class Notices {
 public:
  enum class Kind { kVolume, kScreenshot, kAudio };
  void Show(Kind kind, std::string text, uint32_t nowMs, uint32_t forMs);
  // The texts still showing at `nowMs`, in order of kind; forgets the others.
  std::vector<std::string> Showing(uint32_t nowMs);
  // When the next one goes, if any shows.
  std::optional<uint32_t> NextChange() const;

 private:
  struct Notice {
    std::string text;
    uint32_t untilMs;
  };
  std::map<Kind, Notice> notices_;
};

// The mouse pointer hides in fullscreen and after two seconds without
// movement.
class PointerIdle {
 public:
  static constexpr uint32_t kHideAfterMs = 2000;
  void Moved(uint32_t nowMs) { lastMoveMs_ = nowMs; }
  bool Hidden(uint32_t nowMs, bool fullscreen) const { return fullscreen || nowMs - lastMoveMs_ >= kHideAfterMs; }
  // When the pointer hides, if it shows now.
  std::optional<uint32_t> NextChange(uint32_t nowMs, bool fullscreen) const;

 private:
  uint32_t lastMoveMs_ = 0;
};

// Pictures drawn in the last second.
class RateMeter {
 public:
  void Tick(uint32_t nowMs);
  double PerSecond(uint32_t nowMs);

 private:
  std::vector<uint32_t> ticks_;
};

}  // namespace ironbars::host
