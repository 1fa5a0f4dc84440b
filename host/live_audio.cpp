#include "host/live_audio.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ironbars::host {

namespace {
constexpr size_t kChannels = 2;
// The device starts once this much is queued, and the queue is kept from
// growing past the second bound when the device's clock runs slower than
// the host's.
constexpr size_t kStartLatencySamples = kChannels * platform::kCardSampleRate * 40 / 1000;
constexpr size_t kMaxQueuedSamples = kChannels * platform::kCardSampleRate * 150 / 1000;
constexpr Uint16 kDeviceFrames = 512;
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
      queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(queue_.size() - kMaxQueuedSamples));
    }
    if (!started_ && queue_.size() >= kStartLatencySamples) started_ = start = true;
  }
  if (start) SDL_PauseAudioDevice(device_, 0);
}

void LiveAudio::Callback(void* self, Uint8* stream, int length) {
  static_cast<LiveAudio*>(self)->Fill(stream, static_cast<size_t>(length));
}

void LiveAudio::Fill(Uint8* stream, size_t bytes) {
  std::vector<int16_t> samples(bytes / sizeof(int16_t), 0);  // an underrun plays silence
  {
    std::lock_guard lock(mutex_);
    const size_t take = std::min(samples.size(), queue_.size());
    std::copy_n(queue_.begin(), take, samples.begin());
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(take));
  }
  std::memcpy(stream, samples.data(), samples.size() * sizeof(int16_t));
}

}  // namespace ironbars::host
