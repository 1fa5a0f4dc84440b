// The live front end: a window showing the newest scanned-out picture, the
// keyboard, the player's controls, and the presentation on the wall clock.
// The text screens show in it too: the start text as DOS writes it, and
// after the program's end the exit text, held at the DOS prompt until
// --exit-hold has passed, a key is pressed or the window is closed.
//
// Threads: this (host) thread runs SDL's events and presents pictures; the
// "machine" thread runs the intro (main line and interrupts); SDL's "audio"
// thread copies the card's samples to the device. They share the newest
// picture behind a short lock, the machine's thread-safe key post and
// shutdown request, and the player clock. The host never blocks the intro.
//
// A jump (R, 1-3, Left, Right) runs a machine on virtual time, as fast as it
// computes, to the target's picture and goes live from there: the machine on
// show runs on when the target lies ahead of it, otherwise a fresh one
// starts from power-on (the machine is deterministic, so it gets there the
// same way). The machine it replaces is let go without a word: its pictures,
// sound and text go nowhere while it leaves through the intro's shutdown.

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "host/console.h"
#include "host/library_messages.h"
#include "host/live_audio.h"
#include "host/machine_run.h"
#include "host/player_controls.h"
#include "host/presenter.h"
#include "host/scancodes.h"
#include "host/screenshot.h"
#include "host/session.h"
#include "host/shown_text.h"
#include "host/signals.h"
#include "host/viewport.h"
#include "platform/pc.h"
#include "platform/text_screen.h"

namespace ironbars::host {

namespace {

// Decoration and panels: keep the window a little inside the desktop.
constexpr int kTitleBarAllowance = 48;
constexpr uint32_t kVolumeNoticeMs = 1500;
constexpr uint32_t kNoticeMs = 4000;
// The event loop wakes at least this often to look after the machine.
constexpr uint32_t kLongestWaitMs = 250;

// The newest picture or text screen, handed from the machine's thread to
// the host thread (which draws a text screen: the machine never waits for
// that).
class PictureMailbox final : public platform::DisplaySink {
 public:
  enum class Kind { kNothing, kPicture, kText };

  explicit PictureMailbox(uint32_t wakeEvent) : wakeEvent_(wakeEvent) {}

  void ScanOut(const platform::Picture& picture) override {
    {
      std::lock_guard lock(mutex_);
      latest_ = picture;
      fresh_ = Kind::kPicture;
    }
    Wake();
  }
  void ScanOutText(const platform::TextScreen& screen) override {
    {
      std::lock_guard lock(mutex_);
      latestText_ = screen;
      fresh_ = Kind::kText;
    }
    Wake();
  }
  // The start text, on show from power-on up to the first picture.
  void ScanOutTextAtModeSet(const platform::TextScreen& screen) override { ScanOutText(screen); }

  // Copies the newest picture or text screen into `picture` or `screen` if
  // one came since the last call, and says which.
  Kind Take(platform::Picture& picture, platform::TextScreen& screen) {
    wakePending_.store(false);
    std::lock_guard lock(mutex_);
    const Kind kind = fresh_;
    if (kind == Kind::kPicture) picture = latest_;
    if (kind == Kind::kText) screen = latestText_;
    fresh_ = Kind::kNothing;
    return kind;
  }

  // Forgets a picture not yet taken: it is from a machine that was let go.
  void Clear() {
    std::lock_guard lock(mutex_);
    fresh_ = Kind::kNothing;
  }

  static void PushWake(uint32_t type) {
    SDL_Event event{};
    event.type = type;
    SDL_PushEvent(&event);
  }

  uint32_t wakeEvent() const { return wakeEvent_; }

 private:
  // One wake-up in flight at a time is enough: the host takes the newest.
  void Wake() {
    if (!wakePending_.exchange(true)) PushWake(wakeEvent_);
  }

  uint32_t wakeEvent_;
  std::mutex mutex_;
  platform::Picture latest_;
  platform::TextScreen latestText_;
  Kind fresh_ = Kind::kNothing;
  std::atomic<bool> wakePending_{false};
};

struct SdlSession {
  SDL_Window* window = nullptr;
  std::unique_ptr<Presenter> presenter;  // before the window goes
  ~SdlSession() {
    presenter.reset();
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

[[nodiscard]] int NoDisplay(const std::string& why) {
  std::cerr << "ironbars: cannot open a window (" << why
            << "); to render without a display, run: ironbars --offline --frames DIR\n";
  return kExitNoDisplay;
}

// SDL falls back on drivers that show nothing (offscreen, dummy, evdev) when
// there is no display; unless the user asked for one by SDL_VIDEODRIVER,
// that is no window at all.
std::string InvisibleDriver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::getenv("SDL_VIDEODRIVER") != nullptr) return "";
  const std::string name = driver;
  if (name == "offscreen" || name == "dummy" || name == "evdev") return name;
  return "";
}

// The window at the asked or the default scale, within the usable desktop.
Size ChooseWindowSize(const Options& options) {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  const Size desktop{usable.w, usable.h - kTitleBarAllowance};
  if (!options.windowScale) return WindowSize(DefaultWindowScale(desktop, options.aspect), options.aspect);
  const int scale = FittingWindowScale(*options.windowScale, desktop, options.aspect);
  if (scale != *options.windowScale) {
    const Size asked = WindowSize(*options.windowScale, options.aspect);
    std::cerr << "ironbars: a window of " << asked.w << "x" << asked.h << " (--window-scale " << *options.windowScale
              << ") does not fit the desktop's " << usable.w << "x" << usable.h << "; using --window-scale " << scale
              << "\n";
  }
  return WindowSize(scale, options.aspect);
}

// The window with its presenter: OpenGL where a context can be made, else
// SDL's renderer. Returns an error message, or "".
std::string OpenWindow(const Options& options, SdlSession& sdl) {
  const Size size = ChooseWindowSize(options);
  uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  const PresentSettings settings{options.scaling, options.aspect};
  std::string glError;
  if (options.renderer == Renderer::kGl) {
    sdl.window = SDL_CreateWindow("Ironbars", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h,
                                  flags | SDL_WINDOW_OPENGL);
    if (sdl.window != nullptr) sdl.presenter = MakeGlPresenter(sdl.window, settings, glError);
    if (sdl.window == nullptr) glError = SDL_GetError();
    if (sdl.presenter == nullptr && sdl.window != nullptr) {
      // A window made for GL that gave no context: SDL's renderer starts on
      // a plain one.
      SDL_DestroyWindow(sdl.window);
      sdl.window = nullptr;
    }
  }
  if (sdl.presenter == nullptr) {
    sdl.window = SDL_CreateWindow("Ironbars", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h, flags);
    if (sdl.window == nullptr) return SDL_GetError();
    std::string error;
    sdl.presenter = MakeSdlPresenter(sdl.window, settings, error);
    if (sdl.presenter == nullptr) return error;
    if (options.scaling == Scaling::kCrt) {
      std::cerr << "ironbars: --scaling crt needs OpenGL (" << (glError.empty() ? "--renderer sdl" : glError)
                << "); showing sharp scaling\n";
    }
  }
  if (options.verbose) {
    std::cerr << "ironbars: presenting with " << sdl.presenter->Name()
              << (glError.empty() ? "" : " (no OpenGL: " + glError + ")") << "\n";
  }
  return "";
}

// F12: the picture in the window (a text screen when `text` is not null)
// saved as files in the working directory; the names, or why it failed, on
// stderr and as a notice in the window.
std::string SaveScreenshot(const platform::Picture& onScreen, const platform::TextPicture* text) {
  std::vector<std::filesystem::path> written;
  const auto dir = std::filesystem::current_path();
  const auto now = std::chrono::system_clock::now();
  const std::string error =
      text != nullptr ? SaveTextScreenshot(*text, dir, now, written) : SaveScreenshots(onScreen, dir, now, written);
  // Each file saved, also the first of two when the second fails.
  for (const auto& path : written)
    std::cerr << "ironbars: screenshot " << Shown(path.string(), kShownNameChars) << "\n";
  if (!error.empty()) {
    std::cerr << "ironbars: " << error << "\n";
    return "no screenshot: " + error;
  }
  return ScreenshotNotice(written);
}

// The live session on the host thread: the machine on show, the window and
// the player's state.
class Player {
 public:
  Player(const Options& options, SdlSession& sdl, PictureMailbox& mailbox, LiveAudio& audio, const HostOutputs& host)
      : options_(options),
        sdl_(sdl),
        mailbox_(mailbox),
        audio_(audio),
        host_(host),
        run_(std::make_unique<MachineRun>(host, std::nullopt, false)) {}

  // Runs until the presentation ends (and, with --loop, until the user
  // quits); the program's exit status.
  int Run(const std::string& audioProblem) {
    if (!audioProblem.empty()) {
      notices_.Show(Notices::Kind::kAudio, "no audio device: playing without sound", SDL_GetTicks(), kNoticeMs);
    }
    while (true) {
      if (run_->Finished()) {
        const int code = run_->Join();
        if (!options_.loop || quitting_ || code != 0) return code;
        run_ = std::make_unique<MachineRun>(host_, std::nullopt, paused_);
      }
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, static_cast<int>(WaitMs())) != 0) {
        do Handle(event);
        while (SDL_PollEvent(&event) != 0);
      }
      Refresh();
    }
  }

 private:
  void Handle(const SDL_Event& event) {
    if (event.type == SDL_QUIT) {
      Quit();
    } else if (event.type == SDL_KEYDOWN) {
      Press(event.key);
    } else if (event.type == SDL_KEYUP) {
      Release(event.key);
    } else if (event.type == SDL_WINDOWEVENT) {
      redraw_ = true;
    } else if (event.type == SDL_MOUSEMOTION) {
      pointer_.Moved(SDL_GetTicks());
    } else if (event.type == mailbox_.wakeEvent()) {
      switch (mailbox_.Take(picture_, screen_)) {
        case PictureMailbox::Kind::kNothing:
          return;
        case PictureMailbox::Kind::kPicture:
          ShowPicture();
          return;
        case PictureMailbox::Kind::kText:
          ShowText();
          return;
      }
    }
  }

  void ShowPicture() {
    shownTime_ = picture_.time;
    if (shown_ == Shown::kPicture && picture_.pixels == onScreen_.pixels && picture_.dac == onScreen_.dac) return;
    onScreen_ = picture_;
    shown_ = Shown::kPicture;
    sdl_.presenter->Upload({static_cast<int>(platform::kScreenWidth), static_cast<int>(platform::kScreenHeight),
                            onScreen_.pixels, &onScreen_.dac});
    redraw_ = true;
    fresh_ = true;
  }

  // A text screen is drawn only when what it shows changed (the cursor
  // blinks every 8 frames).
  void ShowText() {
    shownTime_ = screen_.time;
    const platform::TextPicture& text = textPictures_.Render(screen_);
    if (shown_ == Shown::kText && !textPictures_.Changed()) return;
    shown_ = Shown::kText;
    sdl_.presenter->Upload({static_cast<int>(platform::kTextScreenWidth), static_cast<int>(platform::kTextScreenHeight),
                            text.pixels, &text.palette});
    redraw_ = true;
    fresh_ = true;
  }

  // The host's keys act here and never reach the intro, press or release;
  // every other key goes to the machine's keyboard as scan codes, without
  // the host's auto-repeat.
  void Press(const SDL_KeyboardEvent& event) {
    const SDL_Scancode key = event.keysym.scancode;
    const HostCommand command = HostCommandFor(key, event.keysym.mod);
    if (command == HostCommand::kNone) {
      // At DOS's prompt a key ends the exit text's hold.
      if (run_->Holding()) {
        if (event.repeat == 0) run_->EndHold();
        return;
      }
      if (event.repeat == 0) {
        for (uint8_t code : PressCodes(key)) run_->PostKey(code);
      }
      return;
    }
    hostKeys_.insert(key);
    const bool repeatable = command == HostCommand::kVolumeDown || command == HostCommand::kVolumeUp ||
                            command == HostCommand::kBack || command == HostCommand::kForward;
    if (event.repeat == 0 || repeatable) Act(command);
  }

  void Release(const SDL_KeyboardEvent& event) {
    const SDL_Scancode key = event.keysym.scancode;
    if (hostKeys_.erase(key) != 0) return;
    for (uint8_t code : ReleaseCodes(key)) run_->PostKey(code);
  }

  void Act(HostCommand command) {
    const uint32_t now = SDL_GetTicks();
    switch (command) {
      case HostCommand::kNone:
        return;
      case HostCommand::kScreenshot:
        if (shown_ != Shown::kNothing) {
          const bool text = shown_ == Shown::kText;
          notices_.Show(Notices::Kind::kScreenshot,
                        SaveScreenshot(onScreen_, text ? &textPictures_.Render(screen_) : nullptr), now, kNoticeMs);
        }
        return;
      case HostCommand::kFullscreen: {
        const bool full = (SDL_GetWindowFlags(sdl_.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(sdl_.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
      }
      case HostCommand::kPause:
        paused_ = !paused_;
        run_->SetPaused(paused_);
        audio_.SetPaused(paused_);
        return;
      case HostCommand::kOpening:
      case HostCommand::kModelScene:
      case HostCommand::kClosingScene:
      case HostCommand::kBack:
      case HostCommand::kForward:
        Jump(JumpTargetFor(command, run_->Status()));
        return;
      case HostCommand::kMute:
        muted_ = !muted_;
        audio_.SetMuted(muted_);
        ShowVolume(now);
        return;
      case HostCommand::kVolumeDown:
      case HostCommand::kVolumeUp:
        volume_ = std::clamp(volume_ + (command == HostCommand::kVolumeUp ? 1 : -1), 0, LiveAudio::kMaxVolume);
        audio_.SetVolume(volume_);
        ShowVolume(now);
        return;
      case HostCommand::kOverlay:
        overlayShown_ = !overlayShown_;
        return;
      case HostCommand::kQuit:
        Quit();
        return;
    }
  }

  void Quit() {
    quitting_ = true;
    run_->Quit();
  }

  void Jump(const JumpTarget& target) {
    if (!run_->Finished() && RunsOnTo(target, run_->Status())) {
      run_->RunOnTo(target);
    } else {
      run_.reset();
      mailbox_.Clear();
      run_ = std::make_unique<MachineRun>(host_, target, paused_);
    }
    // What the device still holds is from before the jump.
    audio_.Restart();
  }

  void ShowVolume(uint32_t now) {
    std::string text = !audio_.IsOpen() ? "no audio device"
                       : muted_         ? "muted"
                                        : "volume " + std::to_string(volume_ * 10) + " %";
    notices_.Show(Notices::Kind::kVolume, std::move(text), now, kVolumeNoticeMs);
  }

  uint32_t WaitMs() const {
    const uint32_t now = SDL_GetTicks();
    uint32_t wait = kLongestWaitMs;
    const auto until = [&](std::optional<uint32_t> at) {
      if (at) wait = std::min(wait, static_cast<int32_t>(*at - now) > 0 ? *at - now : 0);
    };
    until(notices_.NextChange());
    until(pointer_.NextChange(now, Fullscreen()));
    return wait;
  }

  bool Fullscreen() const { return (SDL_GetWindowFlags(sdl_.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

  // After the events: the title, the pointer, the overlay, and the window
  // drawn again when anything in it changed.
  void Refresh() {
    const uint32_t now = SDL_GetTicks();
    // The time is the picture's in the window; a machine that has shown
    // nothing yet (a jump on its way) leaves the scene as it was.
    if (const MachineStatus latest = run_->Status(); latest.time != 0) status_ = latest;
    if (shown_ != Shown::kNothing) status_.time = shownTime_;
    if (fresh_) meter_.Tick(now);
    fresh_ = false;
    std::vector<std::string> lines = notices_.Showing(now);
    if (overlayShown_) {
      lines.push_back("time   " + FormatMachineTime(status_.time));
      lines.push_back("scene  " + std::string(SceneName(SceneOf(status_))));
      lines.push_back("phase  " + std::to_string(status_.phase));
      lines.push_back("fps    " + std::to_string(static_cast<int>(meter_.PerSecond(now) + 0.5)));
    }
    if (lines != overlayLines_) {
      overlayLines_ = std::move(lines);
      sdl_.presenter->SetOverlay(RenderOverlay(overlayLines_));
      redraw_ = true;
    }
    if (redraw_) sdl_.presenter->Draw();
    redraw_ = false;
    // After the drawing: a title that names a picture finds it in the window.
    if (std::string title = WindowTitle(paused_, muted_, status_); title != title_) {
      title_ = std::move(title);
      SDL_SetWindowTitle(sdl_.window, title_.c_str());
    }
    if (const bool hidden = pointer_.Hidden(now, Fullscreen()); hidden != pointerHidden_) {
      pointerHidden_ = hidden;
      SDL_ShowCursor(hidden ? SDL_DISABLE : SDL_ENABLE);
    }
  }

  const Options& options_;
  SdlSession& sdl_;
  PictureMailbox& mailbox_;
  LiveAudio& audio_;
  const HostOutputs& host_;
  std::unique_ptr<MachineRun> run_;
  platform::Picture picture_;
  platform::Picture onScreen_;
  platform::TextScreen screen_;  // the text screen taken last, on show when shown_ says so
  platform::TextPictureCache textPictures_;
  enum class Shown { kNothing, kPicture, kText };
  Shown shown_ = Shown::kNothing;
  platform::MachineTime shownTime_ = 0;
  bool redraw_ = true;  // the window is drawn once before the first picture too
  bool fresh_ = false;  // a new picture since the last refresh
  bool paused_ = false;
  bool muted_ = false;
  int volume_ = LiveAudio::kMaxVolume;
  bool overlayShown_ = false;
  bool quitting_ = false;
  bool pointerHidden_ = false;
  MachineStatus status_;  // as of the picture in the window
  std::string title_ = "Ironbars";
  std::set<SDL_Scancode> hostKeys_;  // pressed keys that the host took for itself
  Notices notices_;
  PointerIdle pointer_;
  RateMeter meter_;
  std::vector<std::string> overlayLines_;
};

}  // namespace

int RunLive(const Options& options) {
  // Ctrl+C, SIGTERM and SIGHUP (the terminal closed) end the presentation as
  // closing the window does, and the exit status tells the signal (128 + N).
  // The watcher takes them in place of SDL's own handlers, which would post
  // the quit and leave no trace of which signal it was. It exists before
  // SDL's threads (they inherit the blocked signals), but it may post the
  // quit event only while SDL's event queue is up: a lock orders its push
  // after SDL_Init and before SDL_Quit, and a signal before the queue is up
  // is posted once it is.
  std::mutex quitLock;
  bool queueUp = false;
  bool signalled = false;
  const auto pushQuit = [] {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  };
  SignalWatcher signals({SIGINT, SIGTERM, SIGHUP}, [&](int) {
    std::lock_guard lock(quitLock);
    signalled = true;
    if (queueUp) pushQuit();
  });
  if (!options.verbose) QuietLibraryMessages();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return NoDisplay(SDL_GetError());
  SdlSession sdl;
  struct QueueOpen {
    std::mutex& lock;
    bool& up;
    ~QueueOpen() {
      std::lock_guard guard(lock);
      up = false;  // before SdlSession's SDL_Quit
    }
  } queueOpen{quitLock, queueUp};
  {
    std::lock_guard lock(quitLock);
    queueUp = true;
    if (signalled) pushQuit();
  }
  if (const std::string driver = InvisibleDriver(); !driver.empty()) {
    return NoDisplay("no display: SDL has only its " + driver + " driver");
  }
  if (const std::string error = OpenWindow(options, sdl); !error.empty()) return NoDisplay(error);

  PictureMailbox mailbox(SDL_RegisterEvents(1));
  StdoutConsole console(stdout);
  LiveAudio audio;
  std::string audioProblem;
  if (!options.noCard) {
    if (audioProblem = audio.Open(); !audioProblem.empty()) {
      std::cerr << "ironbars: no audio output (" << audioProblem << "); playing without the sound card\n";
    }
  }
  const uint32_t wakeEvent = mailbox.wakeEvent();
  const HostOutputs host{options, mailbox, console, audio.IsOpen() ? &audio : nullptr,
                         [wakeEvent] { PictureMailbox::PushWake(wakeEvent); }};
  int exitCode = 0;
  {
    Player player(options, sdl, mailbox, audio, host);
    exitCode = player.Run(audioProblem);
  }
  std::fflush(stdout);
  // The DOS text that standard output could not take, as the offline run says it.
  if (const std::string failure = TextFailure(console.failure()); !failure.empty()) return OutputFailed(failure);
  // Ended by a signal, through the shutdown all the same.
  if (const int signal = signals.received(); signal != 0) return 128 + signal;
  return exitCode;
}

}  // namespace ironbars::host
