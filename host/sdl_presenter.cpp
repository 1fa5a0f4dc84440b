/*
 * Draws an indexed picture, with an optional overlay on top, through SDL's 2D renderer. Init has
 * to succeed first, since the textures belong to the renderer it makes. Upload and SetOverlay only
 * fill textures; Draw puts them on the window, so it can run again without new data. It fits
 * everything to the current output size, and PrepareIntermediate keeps the magnified copy that
 * scaling other than nearest goes through.
 */
#include "host/sdl_presenter.h"

#include <array>

#include "host/png.h"
#include "host/viewport.h"

namespace ironbars::host {

SdlPresenter::SdlPresenter(SDL_Window* window, const PresentSettings& settings)
    : window_(window), settings_(settings) {}

// Textures go before the renderer: SDL_DestroyRenderer frees those it still owns, so destroying
// them afterwards would touch freed memory. The window is not destroyed here.
SdlPresenter::~SdlPresenter() {
  if (overlay_ != nullptr) SDL_DestroyTexture(overlay_);
  if (intermediate_ != nullptr) SDL_DestroyTexture(intermediate_);
  if (source_ != nullptr) SDL_DestroyTexture(source_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
}

std::string SdlPresenter::Init() {
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
  // Without flags SDL may pick any driver, so one lacking vsync or target textures can still show
  // the picture.
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) return SDL_GetError();
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  // A reported limit of 0 tells nothing, so 4096 is assumed.
  maxTexture_ = {info.max_texture_width > 0 ? info.max_texture_width : 4096,
                 info.max_texture_height > 0 ? info.max_texture_height : 4096};
  canTarget_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
  return "";
}

std::string SdlPresenter::Name() const {
  SDL_RendererInfo info{};
  if (renderer_ == nullptr || SDL_GetRendererInfo(renderer_, &info) != 0) return "SDL renderer";
  return std::string("SDL renderer (") + info.name + ")";
}

void SdlPresenter::Upload(const IndexedPicture& picture) {
  if (source_ == nullptr || sourceSize_ != Size{picture.width, picture.height}) {
    if (source_ != nullptr) SDL_DestroyTexture(source_);
    source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, picture.width,
                                picture.height);
    if (source_ == nullptr) return;
    SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
    sourceSize_ = {picture.width, picture.height};
  }
  // The palette is converted once per upload, so each pixel costs one lookup. Entry i starts at
  // byte i * 3 in red, green, blue order: entry 2 reads bytes 6, 7 and 8. The top byte is full
  // opacity.
  std::array<uint32_t, 256> colours{};
  for (size_t i = 0; i < colours.size(); ++i) {
    const auto component = [&](size_t c) -> uint32_t { return ExpandDacComponent((*picture.dac)[i * 3 + c]); };
    colours[i] = 0xFF000000u | component(0) << 16 | component(1) << 8 | component(2);
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(source_, nullptr, &pixels, &pitch) != 0) return;
  const auto width = static_cast<size_t>(picture.width);
  for (size_t y = 0; y < static_cast<size_t>(picture.height); ++y) {
    // The pitch is in bytes and may be larger than width * 4, so rows are found by byte offset.
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + static_cast<ptrdiff_t>(y) * pitch);
    for (size_t x = 0; x < width; ++x) row[x] = colours[picture.indices[y * width + x]];
  }
  SDL_UnlockTexture(source_);
  shown_ = true;
}

void SdlPresenter::SetOverlay(const OverlayImage& overlay) {
  // An empty overlay hides the old one. Its texture stays, but the cleared size matches no later
  // overlay, so the next one gets a new texture.
  if (overlay.width == 0) {
    overlaySize_ = {};
    return;
  }
  if (overlay_ == nullptr || overlaySize_ != Size{overlay.width, overlay.height}) {
    if (overlay_ != nullptr) SDL_DestroyTexture(overlay_);
    overlay_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, overlay.width, overlay.height);
    if (overlay_ == nullptr) return;
    SDL_SetTextureBlendMode(overlay_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(overlay_, SDL_ScaleModeNearest);
    overlaySize_ = {overlay.width, overlay.height};
  }
  SDL_UpdateTexture(overlay_, nullptr, overlay.rgba.data(), overlay.width * 4);
}

void SdlPresenter::Draw() {
  Size output{};
  SDL_GetRendererOutputSize(renderer_, &output.w, &output.h);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const Rect fit = FitPicture(output, settings_.aspect);
  if (shown_) {
    const SDL_Rect destination{fit.x, fit.y, fit.w, fit.h};
    // The CRT look needs the shader; here it is sharp.
    if (settings_.scaling != Scaling::kNearest && PrepareIntermediate({fit.w, fit.h})) {
      // The first copy enlarges with hard pixel edges, the second smooths only the remaining fit
      // to the window. The target must go back to null in between, or the second copy would not
      // reach the window.
      SDL_SetRenderTarget(renderer_, intermediate_);
      SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderCopy(renderer_, intermediate_, nullptr, &destination);
    } else {
      SDL_RenderCopy(renderer_, source_, nullptr, &destination);
    }
  }
  if (overlay_ != nullptr && overlaySize_.w > 0) {
    const Rect place = OverlayPlace(fit, overlaySize_);
    const SDL_Rect destination{place.x, place.y, place.w, place.h};
    SDL_RenderCopy(renderer_, overlay_, nullptr, &destination);
  }
  SDL_RenderPresent(renderer_);
}

// Reads sourceSize_, so a picture must have been uploaded. On false, Draw copies the source
// straight to the window with nearest sampling.
bool SdlPresenter::PrepareIntermediate(Size destination) {
  if (!canTarget_) return false;
  const Size size = SharpIntermediate(destination, sourceSize_);
  if (size.w > maxTexture_.w || size.h > maxTexture_.h) return false;
  if (intermediate_ != nullptr && size == intermediateSize_) return true;
  if (intermediate_ != nullptr) SDL_DestroyTexture(intermediate_);
  intermediate_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, size.w, size.h);
  if (intermediate_ == nullptr) return false;
  SDL_SetTextureScaleMode(intermediate_, SDL_ScaleModeLinear);
  intermediateSize_ = size;
  return true;
}

std::unique_ptr<Presenter> MakeSdlPresenter(SDL_Window* window, const PresentSettings& settings, std::string& error) {
  return Started(std::make_unique<SdlPresenter>(window, settings), error);
}

}  // namespace ironbars::host
