#pragma once
// The SDL renderer's presenter: see presenter.h.

#include "host/presenter.h"

namespace ironbars::host {

class SdlPresenter final : public Presenter {
 public:
  SdlPresenter(SDL_Window* window, const PresentSettings& settings);
  ~SdlPresenter() override;
  SdlPresenter(const SdlPresenter&) = delete;
  SdlPresenter& operator=(const SdlPresenter&) = delete;

  // Makes the renderer; an error message, or "".
  [[nodiscard]] std::string Init();
  std::string Name() const override;
  void Upload(const IndexedPicture& picture) override;
  void SetOverlay(const OverlayImage& overlay) override;
  void Draw() override;

 private:
  // The whole-multiple magnification of sharp scaling, smoothed (linear)
  // when drawn to the window. False when the renderer cannot do it.
  [[nodiscard]] bool PrepareIntermediate(Size destination);

  SDL_Window* window_;
  PresentSettings settings_;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* source_ = nullptr;
  Size sourceSize_{};
  SDL_Texture* intermediate_ = nullptr;
  Size intermediateSize_{};
  SDL_Texture* overlay_ = nullptr;
  Size overlaySize_{};
  Size maxTexture_{};
  bool canTarget_ = false;
  bool shown_ = false;
};

}  // namespace ironbars::host
