#pragma once
// The live window's presenters: each takes a picture as the display shows it
// (palette indices and the DAC's 256 six-bit colours) and puts it in the
// window in one pass, scaled to its place, with the overlay over it.
//
//   GlPresenter   OpenGL 2.1 or OpenGL ES 2.0 through SDL: the indices and the
//                 palette go up as two small textures and a fragment shader
//                 (shaders/picture.frag) looks the colours up and scales.
//   SdlPresenter  SDL's renderer, where no GL context can be made (or
//                 --renderer sdl asks for it): the colours are looked up on
//                 the CPU; sharp scaling takes a second pass there.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "host/options.h"
#include "host/overlay.h"
#include "platform/vga.h"

namespace ironbars::host {

// A picture in palette indices: 320x200 in mode 13h, 720x400 for a text
// screen (whose attribute colours are the first 16 entries).
struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::span<const uint8_t> indices;  // width x height, row-major
  const platform::Dac* dac = nullptr;
};

struct PresentSettings {
  Scaling scaling = Scaling::kSharp;
  Aspect aspect = Aspect::kFourThirds;
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  // For messages: "OpenGL 2.1", "OpenGL ES 2.0", "SDL renderer (software)".
  virtual std::string Name() const = 0;
  // The picture to show from now on; copied.
  virtual void Upload(const IndexedPicture& picture) = 0;
  // The image over the picture's top-left corner (nothing when empty).
  virtual void SetOverlay(const OverlayImage& overlay) = 0;
  // Draws the window: black, the picture at its place and the overlay, then
  // shows it (at the display's refresh where the driver waits for it).
  virtual void Draw() = 0;
};

// A presenter whose Init() succeeded, or nothing with Init's message.
template <typename Kind>
std::unique_ptr<Presenter> Started(std::unique_ptr<Kind> presenter, std::string& error) {
  error = presenter->Init();
  if (!error.empty()) return nullptr;
  return presenter;
}

// The GL presenter on `window` (created with SDL_WINDOW_OPENGL), or nothing
// with the reason in `error`.
std::unique_ptr<Presenter> MakeGlPresenter(SDL_Window* window, const PresentSettings& settings, std::string& error);
std::unique_ptr<Presenter> MakeSdlPresenter(SDL_Window* window, const PresentSettings& settings, std::string& error);

}  // namespace ironbars::host
