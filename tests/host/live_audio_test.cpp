// The audio queue as the device's callback drains it, without a device.
#include "host/live_audio.h"

#include <gtest/gtest.h>

#include <vector>

namespace ironbars::host {
namespace {

// 40 ms of stereo frames: what the queue holds before the sound starts.
constexpr size_t kLatencySamples = 2 * platform::kCardSampleRate * 40 / 1000;

// Asks for `samples` single samples, left and right counted separately, with the size passed in
// bytes as the device does. The buffer starts at 123 and not 0, so silence must really be written
// by Fill: samples it left alone would fail Silent.
std::vector<int16_t> Drain(LiveAudio& audio, size_t samples) {
  std::vector<int16_t> out(samples, 123);
  audio.Fill(reinterpret_cast<Uint8*>(out.data()), samples * sizeof(int16_t));
  return out;
}

bool Silent(const std::vector<int16_t>& samples) {
  for (int16_t s : samples) {
    if (s != 0) return false;
  }
  return true;
}

// A ramp, so each sample shows where in the queue it came from.
std::vector<int16_t> Ramp(size_t samples, int16_t from) {
  std::vector<int16_t> ramp(samples);
  for (size_t i = 0; i < samples; ++i) ramp[i] = static_cast<int16_t>(from + static_cast<int16_t>(i % 1000));
  return ramp;
}

TEST(LiveAudio, SilentUntilTheLatencyIsQueuedThenPlaysInOrder) {
  LiveAudio audio;
  const std::vector<int16_t> ramp = Ramp(kLatencySamples, 1);
  // Two samples, one stereo frame, are held back, so the queue is just short of the latency; the
  // frame added below reaches it exactly.
  audio.WriteFrames(std::span(ramp).first(kLatencySamples - 2));
  EXPECT_TRUE(Silent(Drain(audio, 64)));
  audio.WriteFrames(std::span(ramp).last(2));
  // The silent drain before this used nothing up: play begins at the ramp's first sample.
  EXPECT_EQ(Drain(audio, 64), std::vector<int16_t>(ramp.begin(), ramp.begin() + 64));
}

TEST(LiveAudio, PausedItPlaysSilenceAndKeepsTheQueueForTheResume) {
  LiveAudio audio;
  const std::vector<int16_t> ramp = Ramp(kLatencySamples, 1);
  audio.WriteFrames(ramp);
  audio.SetPaused(true);
  EXPECT_TRUE(Silent(Drain(audio, 256)));
  audio.SetPaused(false);
  EXPECT_EQ(Drain(audio, 64), std::vector<int16_t>(ramp.begin(), ramp.begin() + 64));
}

TEST(LiveAudio, MutedTheQueuePlaysOnInSilenceAndTheVolumeScales) {
  LiveAudio audio;
  const std::vector<int16_t> ramp = Ramp(kLatencySamples, 100);
  audio.WriteFrames(ramp);
  audio.SetMuted(true);
  // Unlike a pause, this drain uses up 64 samples, so the next one heard is ramp index 64, with
  // the value 100 + 64.
  EXPECT_TRUE(Silent(Drain(audio, 64)));
  audio.SetMuted(false);
  audio.SetVolume(5);
  const std::vector<int16_t> half = Drain(audio, 2);
  // Half volume gives 164 / 2 = 82 and 165 / 2 = 82, the fraction being dropped.
  EXPECT_EQ(half, (std::vector<int16_t>{(100 + 64) / 2, (100 + 65) / 2})) << "in step: the muted part was played";
  audio.SetVolume(LiveAudio::kMaxVolume + 3);
  // Three samples past the muted part: 64 and 65 went to the drain above, so index 66 is next.
  EXPECT_EQ(Drain(audio, 1), (std::vector<int16_t>{100 + 66})) << "never above the card's level";
}

TEST(LiveAudio, AfterARestartTheOldQueueIsGoneAndTheLatencyBuildsAgain) {
  LiveAudio audio;
  audio.WriteFrames(Ramp(kLatencySamples, 1));
  audio.Restart();
  const std::vector<int16_t> fresh = Ramp(kLatencySamples, 500);
  // Had the old, full queue survived the restart, these 100 samples would come on top of a latency
  // already met and the drain below would sound.
  audio.WriteFrames(std::span(fresh).first(100));
  EXPECT_TRUE(Silent(Drain(audio, 64)));
  audio.WriteFrames(std::span(fresh).subspan(100));
  EXPECT_EQ(Drain(audio, 3), (std::vector<int16_t>{500, 501, 502}));
}

}  // namespace
}  // namespace ironbars::host
