// The live front end: a window showing the newest scanned-out picture, the
// keyboard, and the presentation on the wall clock.
//
// Threads: this (host) thread runs SDL's events and presents pictures; the
// intro thread runs the machine (main line and timer interrupt). They share
// the newest picture behind a short lock, and the machine's thread-safe
// key post and shutdown request. The host never blocks the intro.

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "host/console.h"
#include "host/live_audio.h"
#include "host/png.h"
#include "host/scancodes.h"
#include "host/screenshot.h"
#include "host/session.h"
#include "host/signals.h"
#include "host/viewport.h"
#include "platform/pc.h"
#include "program/intro.h"

namespace ironbars::host {

namespace {

// Decoration and panels: keep the default window a little inside the desktop.
constexpr int kTitleBarAllowance = 48;

// The newest picture, handed from the intro thread to the host thread.
class PictureMailbox final : public platform::DisplaySink {
 public:
  explicit PictureMailbox(uint32_t wakeEvent) : wakeEvent_(wakeEvent) {}

  void ScanOut(const platform::Picture& picture) override {
    {
      std::lock_guard lock(mutex_);
      latest_ = picture;
      fresh_ = true;
    }
    // One wake-up in flight at a time is enough: the host takes the newest.
    if (!wakePending_.exchange(true)) PushWake(wakeEvent_);
  }

  // Copies the newest picture into `out` if one came since the last call.
  bool Take(platform::Picture& out) {
    wakePending_.store(false);
    std::lock_guard lock(mutex_);
    if (!fresh_) return false;
    out = latest_;
    fresh_ = false;
    return true;
  }

  static void PushWake(uint32_t type) {
    SDL_Event event{};
    event.type = type;
    SDL_PushEvent(&event);
  }

 private:
  uint32_t wakeEvent_;
  std::mutex mutex_;
  platform::Picture latest_;
  bool fresh_ = false;
  std::atomic<bool> wakePending_{false};
};

class Presenter {
 public:
  Presenter(SDL_Window* window, SDL_Renderer* renderer, const Options& options)
      : window_(window), renderer_(renderer), options_(options) {}
  ~Presenter() {
    if (intermediate_ != nullptr) SDL_DestroyTexture(intermediate_);
    if (source_ != nullptr) SDL_DestroyTexture(source_);
  }
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  [[nodiscard]] std::string Init() {
    source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                static_cast<int>(platform::kScreenWidth), static_cast<int>(platform::kScreenHeight));
    if (source_ == nullptr) return SDL_GetError();
    SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    maxTexture_ = {info.max_texture_width > 0 ? info.max_texture_width : 4096,
                   info.max_texture_height > 0 ? info.max_texture_height : 4096};
    canTarget_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    return "";
  }

  // Takes a scanned-out picture into the window's texture. False when it is
  // the picture already shown: the window shows it, it is not drawn again.
  bool Show(const platform::Picture& picture) {
    if (shown_ && picture.pixels == onScreen_.pixels && picture.dac == onScreen_.dac) return false;
    Upload(picture);
    onScreen_ = picture;
    shown_ = true;
    return true;
  }

  // The picture in the window, or nothing before the first one came.
  const platform::Picture* OnScreen() const { return shown_ ? &onScreen_ : nullptr; }

  void Present() {
    if (!shown_) return;
    Size output{};
    SDL_GetRendererOutputSize(renderer_, &output.w, &output.h);
    const Rect fit = FitPicture(output, options_.aspect);
    const SDL_Rect destination{fit.x, fit.y, fit.w, fit.h};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (options_.scaling == Scaling::kSharp && PrepareIntermediate({fit.w, fit.h})) {
      SDL_SetRenderTarget(renderer_, intermediate_);
      SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderCopy(renderer_, intermediate_, nullptr, &destination);
    } else {
      SDL_RenderCopy(renderer_, source_, nullptr, &destination);
    }
    SDL_RenderPresent(renderer_);
  }

  void ToggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  }

 private:
  void Upload(const platform::Picture& picture) {
    // The DAC's six-bit components expanded to eight as the PNG files have them.
    std::array<uint32_t, 256> colours{};
    for (size_t i = 0; i < colours.size(); ++i) {
      const auto component = [&](size_t c) -> uint32_t { return ExpandDacComponent(picture.dac[i * 3 + c]); };
      colours[i] = 0xFF000000u | component(0) << 16 | component(1) << 8 | component(2);
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(source_, nullptr, &pixels, &pitch) != 0) return;
    for (uint32_t y = 0; y < platform::kScreenHeight; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + static_cast<ptrdiff_t>(y) * pitch);
      for (uint32_t x = 0; x < platform::kScreenWidth; ++x) {
        row[x] = colours[picture.pixels[y * platform::kScreenWidth + x]];
      }
    }
    SDL_UnlockTexture(source_);
  }

  // The whole-multiple magnification of sharp scaling, smoothed (linear)
  // when drawn to the window. False when the renderer cannot do it.
  [[nodiscard]] bool PrepareIntermediate(Size destination) {
    if (!canTarget_) return false;
    const Size size = SharpIntermediate(destination);
    if (size.w > maxTexture_.w || size.h > maxTexture_.h) return false;
    if (intermediate_ != nullptr && size == intermediateSize_) return true;
    if (intermediate_ != nullptr) SDL_DestroyTexture(intermediate_);
    intermediate_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, size.w, size.h);
    if (intermediate_ == nullptr) return false;
    SDL_SetTextureScaleMode(intermediate_, SDL_ScaleModeLinear);
    intermediateSize_ = size;
    return true;
  }

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  const Options& options_;
  SDL_Texture* source_ = nullptr;
  SDL_Texture* intermediate_ = nullptr;
  Size intermediateSize_{};
  Size maxTexture_{};
  bool canTarget_ = false;
  platform::Picture onScreen_;
  bool shown_ = false;
};

struct SdlSession {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  ~SdlSession() {
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

// F12: the picture in the window saved as files in the working directory;
// the names, or why it failed, on stderr.
void SaveScreenshot(const platform::Picture& onScreen) {
  std::vector<std::filesystem::path> written;
  if (const std::string error =
          SaveScreenshots(onScreen, std::filesystem::current_path(), std::chrono::system_clock::now(), written);
      !error.empty()) {
    std::cerr << "ironbars: " << error << "\n";
    return;
  }
  for (const auto& path : written) std::cerr << "ironbars: screenshot " << path.string() << "\n";
}

// The keyboard: the host's own keys (F12, F11, Alt+Enter) act here and never
// reach the intro, press or release; every other key goes to the machine's
// keyboard as scan codes, without the host's auto-repeat.
class KeyRouter {
 public:
  KeyRouter(platform::Pc& pc, Presenter& presenter) : pc_(pc), presenter_(presenter) {}

  void Press(const SDL_KeyboardEvent& event) {
    const SDL_Scancode key = event.keysym.scancode;
    const bool repeat = event.repeat != 0;
    if (key == SDL_SCANCODE_F12) {
      if (!repeat && presenter_.OnScreen() != nullptr) SaveScreenshot(*presenter_.OnScreen());
      hostKeys_.insert(key);
      return;
    }
    if (TogglesFullscreen(event.keysym)) {
      if (!repeat) presenter_.ToggleFullscreen();
      hostKeys_.insert(key);
      return;
    }
    if (repeat) return;
    for (uint8_t code : PressCodes(key)) pc_.PostKey(code);
  }

  void Release(const SDL_KeyboardEvent& event) {
    const SDL_Scancode key = event.keysym.scancode;
    if (hostKeys_.erase(key) != 0) return;
    for (uint8_t code : ReleaseCodes(key)) pc_.PostKey(code);
  }

 private:
  static bool TogglesFullscreen(const SDL_Keysym& keysym) {
    const bool alt = (keysym.mod & KMOD_ALT) != 0;
    return keysym.scancode == SDL_SCANCODE_F11 ||
           (alt && (keysym.scancode == SDL_SCANCODE_RETURN || keysym.scancode == SDL_SCANCODE_KP_ENTER));
  }

  platform::Pc& pc_;
  Presenter& presenter_;
  std::set<SDL_Scancode> hostKeys_;  // pressed keys that the host took for itself
};

[[nodiscard]] int NoDisplay(const std::string& why) {
  std::cerr << "ironbars: cannot open a window (" << why
            << "); to render without a display, run: ironbars --offline --frames DIR\n";
  return kExitNoDisplay;
}

}  // namespace

int RunLive(const Options& options) {
  // SIGHUP (the terminal closed) ends the presentation as closing the window
  // does; SDL turns SIGINT and SIGTERM into that itself. Before SDL's threads.
  SignalWatcher hangup({SIGHUP}, [](int) {});
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return NoDisplay(SDL_GetError());
  SdlSession sdl;

  int scale = 1;
  if (options.windowScale) {
    scale = *options.windowScale;
  } else {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    scale = DefaultWindowScale({usable.w, usable.h - kTitleBarAllowance}, options.aspect);
  }
  const Size size = WindowSize(scale, options.aspect);
  uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  sdl.window = SDL_CreateWindow("Ironbars", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h, flags);
  if (sdl.window == nullptr) return NoDisplay(SDL_GetError());
  sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
  if (sdl.renderer == nullptr) sdl.renderer = SDL_CreateRenderer(sdl.window, -1, 0);
  if (sdl.renderer == nullptr) return NoDisplay(SDL_GetError());
  Presenter presenter(sdl.window, sdl.renderer, options);
  if (const std::string error = presenter.Init(); !error.empty()) return NoDisplay(error);

  const uint32_t wakeEvent = SDL_RegisterEvents(1);
  PictureMailbox mailbox(wakeEvent);
  platform::WallClock clock;
  StdoutConsole console(stdout);
  platform::Pc pc(clock, MachineConfig(options), &mailbox, &console);
  platform::SoundCard card;
  LiveAudio audio;
  if (!options.noCard) {
    if (const std::string error = audio.Open(); !error.empty()) {
      std::cerr << "ironbars: no audio output (" << error << "); playing without the sound card\n";
    } else {
      AttachCard(options, pc, card);
      card.SetAudioSink(&audio);
    }
  }
  ScheduleEscape(options, pc);
  program::Intro intro(pc);

  std::atomic<bool> finished{false};
  int exitCode = 0;
  std::exception_ptr failure;  // what escaped the machine, handed to the host thread
  std::thread introThread([&] {
    try {
      exitCode = pc.Run([&intro] { intro.Main(); });
    } catch (...) {
      failure = std::current_exception();
    }
    finished.store(true);
    PictureMailbox::PushWake(wakeEvent);
  });

  platform::Picture picture;
  KeyRouter keys(pc, presenter);
  while (!finished.load()) {
    if (hangup.received() != 0) pc.RequestShutdown();
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, 250) == 0) continue;
    bool redraw = false;
    do {
      if (event.type == SDL_QUIT) {
        pc.RequestShutdown();
      } else if (event.type == SDL_KEYDOWN) {
        keys.Press(event.key);
      } else if (event.type == SDL_KEYUP) {
        keys.Release(event.key);
      } else if (event.type == SDL_WINDOWEVENT) {
        redraw = true;
      } else if (event.type == wakeEvent && mailbox.Take(picture) && presenter.Show(picture)) {
        redraw = true;
      }
    } while (SDL_PollEvent(&event) != 0);
    if (redraw) presenter.Present();
  }
  introThread.join();
  std::fflush(stdout);
  if (failure) std::rethrow_exception(failure);
  return exitCode;
}

}  // namespace ironbars::host
