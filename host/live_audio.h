#pragma once
// The card's output on the host's audio device. The machine's thread mixes
// the card as machine time runs and hands the frames over here; SDL's audio
// thread takes them from a short queue, about 40 ms behind.
//
// The player's controls act here too: while paused the device plays silence
// and the queue waits; muted, the queue plays on in silence (so the sound is
// in step when it comes back); the volume scales the samples; after a jump
// the queue starts afresh from the new machine time.

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "platform/sound_card.h"

namespace ironbars::host {

class LiveAudio final : public platform::AudioSink {
 public:
  // Volume in tenths: 0 (silent) to 10 (the card's own level).
  static constexpr int kMaxVolume = 10;

  ~LiveAudio() override;
  // Opens the default output device; returns an error message, or "".
  [[nodiscard]] std::string Open();
  bool IsOpen() const { return device_ != 0; }
  void WriteFrames(std::span<const int16_t> interleaved) override;

  void SetPaused(bool paused);
  void SetMuted(bool muted);
  void SetVolume(int tenths);
  // Drops what is queued: the next frames come from another machine time.
  // The device plays silence until the queue holds its latency again.
  void Restart();

  // The callback's work, apart from SDL so a test can drive it: fills
  // `bytes` of the device's buffer.
  void Fill(Uint8* stream, size_t bytes);

 private:
  static void Callback(void* self, Uint8* stream, int length);

  SDL_AudioDeviceID device_ = 0;
  std::mutex mutex_;
  std::deque<int16_t> queue_;
  bool started_ = false;  // the device runs
  bool primed_ = false;   // the queue has held its latency since the last restart
  bool paused_ = false;
  bool muted_ = false;
  int volume_ = kMaxVolume;
  bool threadNamed_ = false;  // SDL's audio thread only
};

}  // namespace ironbars::host
