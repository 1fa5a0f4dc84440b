/*
 * Buffers interleaved 16-bit stereo between a producer and SDL's callback, with one mutex guarding
 * the queue and the playback settings. Open leaves the device paused; WriteFrames starts it once,
 * when enough is queued. From then on the callback keeps running, and Fill chooses between queued
 * samples and silence.
 */
#include "host/live_audio.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/thread_name.h"

namespace ironbars::host {

namespace {
constexpr size_t kChannels = 2;
// The device starts once this much is queued, and the queue is kept from
// growing past the second bound when the device's clock runs slower than
// the host's.
constexpr size_t kStartLatencySamples = kChannels * platform::kCardSampleRate * 40 / 1000;
constexpr size_t kMaxQueuedSamples = kChannels * platform::kCardSampleRate * 150 / 1000;
constexpr Uint16 kDeviceFrames = 512;

// Widens to 32 bits before multiplying, since 30000 * 10 overflows 16 bits; at 5 tenths, 30000
// becomes 15000.
int16_t Scaled(int16_t sample, int tenths) {
  return static_cast<int16_t>(static_cast<int32_t>(sample) * tenths / LiveAudio::kMaxVolume);
}
}  // namespace

LiveAudio::~LiveAudio() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
}

std::string LiveAudio::Open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_GetError();
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(platform::kCardSampleRate);
  want.format = AUDIO_S16SYS;
  want.channels = kChannels;
  want.samples = kDeviceFrames;
  want.callback = &LiveAudio::Callback;
  want.userdata = this;
  SDL_AudioSpec got{};
  // The final 0 allows no format changes, so SDL converts where the hardware differs and Fill can
  // rely on the format in `want`.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
  if (device_ == 0) return SDL_GetError();
  return "";
}

void LiveAudio::WriteFrames(std::span<const int16_t> interleaved) {
  bool start = false;
  {
    std::lock_guard lock(mutex_);
    queue_.insert(queue_.end(), interleaved.begin(), interleaved.end());
    if (queue_.size() > kMaxQueuedSamples) {
      // Drops the oldest samples, so the delay stays bounded and the newest sound survives.
      queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(queue_.size() - kMaxQueuedSamples));
    }
    if (queue_.size() >= kStartLatencySamples) {
      primed_ = true;
      if (!started_) started_ = start = true;
    }
  }
  // Called after mutex_ is released: SDL takes its device lock here and also holds it around the
  // callback, which waits for mutex_ in Fill.
  if (start && device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

void LiveAudio::SetPaused(bool paused) {
  std::lock_guard lock(mutex_);
  paused_ = paused;
}

void LiveAudio::SetMuted(bool muted) {
  std::lock_guard lock(mutex_);
  muted_ = muted;
}

void LiveAudio::SetVolume(int tenths) {
  std::lock_guard lock(mutex_);
  volume_ = std::clamp(tenths, 0, kMaxVolume);
}

void LiveAudio::Restart() {
  std::lock_guard lock(mutex_);
  queue_.clear();
  // started_ stays set, because the device keeps running and only the queue has to fill again.
  primed_ = false;
}

void LiveAudio::Callback(void* self, Uint8* stream, int length) {
  static_cast<LiveAudio*>(self)->Fill(stream, static_cast<size_t>(length));
}

void LiveAudio::Fill(Uint8* stream, size_t bytes) {
  if (!threadNamed_) {
    NameThisThread("audio");
    threadNamed_ = true;
  }
  std::vector<int16_t> samples(bytes / sizeof(int16_t), 0);  // an underrun plays silence
  {
    std::lock_guard lock(mutex_);
    // Paused, or waiting for the queue after a jump: silence, and the queue
    // is kept for when the sound goes on.
    if (!paused_ && primed_) {
      // With 1024 samples asked for and 600 queued, 600 are taken and the other 424 stay zero;
      // primed_ stays set, so later frames play without a new wait.
      const size_t take = std::min(samples.size(), queue_.size());
      if (!muted_) {
        std::transform(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(take), samples.begin(),
                       [this](int16_t s) { return Scaled(s, volume_); });
      }
      queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(take));
    }
  }
  std::memcpy(stream, samples.data(), samples.size() * sizeof(int16_t));
}

}  // namespace ironbars::host
