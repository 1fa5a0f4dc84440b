#pragma once
// The card's output on the host's audio device. The machine's thread mixes
// the card as machine time runs and hands the frames over here; SDL's audio
// thread takes them from a short queue, about 40 ms behind.

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "platform/sound_card.h"

namespace ironbars::host {

class LiveAudio final : public platform::AudioSink {
 public:
  ~LiveAudio() override;
  // Opens the default output device; returns an error message, or "".
  [[nodiscard]] std::string Open();
  void WriteFrames(std::span<const int16_t> interleaved) override;

 private:
  static void Callback(void* self, Uint8* stream, int length);
  void Fill(Uint8* stream, size_t bytes);

  SDL_AudioDeviceID device_ = 0;
  std::mutex mutex_;
  std::deque<int16_t> queue_;
  bool started_ = false;
};

}  // namespace ironbars::host
