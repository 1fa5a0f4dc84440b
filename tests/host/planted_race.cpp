// Built under ThreadSanitizer only: a race planted in an audio callback of
// ours, as SDL's audio thread calls LiveAudio::Fill. With tests/tsan.supp
// it must be reported; a suppression that matched any stack through SDL hid
// it (the second test shows that it would).
#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

struct Shared {
  int frames = 0;  // written by both threads without a lock: the planted race
  // The sign that the callback ran; relaxed, so it orders nothing between
  // the threads and hides no race.
  std::atomic<int> calls{0};
};

void Fill(void* data, Uint8* stream, int length) {
  auto& shared = *static_cast<Shared*>(data);
  ++shared.frames;
  shared.calls.fetch_add(1, std::memory_order_relaxed);
  std::memset(stream, 0, static_cast<size_t>(length));
}

}  // namespace

int main() {
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (SDL_Init(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "planted_race: %s\n", SDL_GetError());
    return 1;
  }
  Shared shared;
  SDL_AudioSpec want{};
  want.freq = 44'100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 512;
  want.callback = &Fill;
  want.userdata = &shared;
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device == 0) {
    std::fprintf(stderr, "planted_race: %s\n", SDL_GetError());
    return 1;
  }
  SDL_PauseAudioDevice(device, 0);
  // Until the callback has run a few times, this thread writes too.
  for (int polls = 0; shared.calls.load(std::memory_order_relaxed) < 4 && polls < 10'000; ++polls) {
    ++shared.frames;
    SDL_Delay(1);
  }
  SDL_CloseAudioDevice(device);
  SDL_Quit();
  return 0;
}
