// The yardstick of benchmarks/live_cpu.sh: the least an SDL2 program does to
// show a 320x200 picture that changes every frame. It fills a streaming
// texture of 320x200 colours, draws it over the whole window with SDL's
// renderer (nearest or linear) and presents it, 70 times a second.
//
//   bare_sdl_stream nearest|linear WIDTH HEIGHT
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bare_sdl_stream nearest|linear WIDTH HEIGHT\n");
    return 2;
  }
  const bool linear = std::strcmp(argv[1], "linear") == 0;
  const int width = std::atoi(argv[2]);
  const int height = std::atoi(argv[3]);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (window == nullptr || renderer == nullptr) return 1;
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 320, 200);
  SDL_SetTextureScaleMode(texture, linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  const uint64_t ticksPerFrame = SDL_GetPerformanceFrequency() * 1000 / 70086;
  uint64_t next = SDL_GetPerformanceCounter();
  for (uint32_t frame = 0;; ++frame) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
      if (event.type == SDL_QUIT) return 0;
    }
    void* pixels = nullptr;
    int pitch = 0;
    SDL_LockTexture(texture, nullptr, &pixels, &pitch);
    for (int y = 0; y < 200; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
      for (uint32_t x = 0; x < 320; ++x) row[x] = 0xFF000000u | ((x + frame) & 0xFF) << 16 | (y & 0xFF) << 8;
    }
    SDL_UnlockTexture(texture);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    // 70.086 Hz, as the intro's display, where no vsync paces the present.
    next += ticksPerFrame;
    const uint64_t now = SDL_GetPerformanceCounter();
    if (next > now) SDL_Delay(static_cast<uint32_t>((next - now) * 1000 / SDL_GetPerformanceFrequency()));
  }
}
