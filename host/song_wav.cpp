#include "host/song_wav.h"

#include <unistd.h>

#include <cmath>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>

#include "assets/song.h"
#include "audio/render/song_render.h"
#include "host/output_set.h"
#include "host/progress.h"
#include "host/session.h"
#include "host/signals.h"
#include "host/wav_writer.h"
#include "host/write_behind.h"

namespace ironbars::host {

namespace {
// The song's frames to the WAV, their time to the progress line once it is
// shown.
class WavWithProgress final : public platform::AudioSink {
 public:
  explicit WavWithProgress(WavWriter& wav) : wav_(wav) {}
  void ShowOn(Progress* progress) { progress_ = progress; }
  void WriteFrames(std::span<const int16_t> interleaved) override {
    wav_.WriteFrames(interleaved);
    if (progress_ != nullptr) progress_->Update(static_cast<double>(wav_.frames()) / platform::kCardSampleRate);
  }

 private:
  WavWriter& wav_;
  Progress* progress_ = nullptr;
};
// A song that never loops is rendered for the longest it could take.
constexpr uint32_t kNoLoopTicks = 100'000;

double SecondsOfPass(uint32_t ticks) { return audio::kLeadInSeconds + ticks * audio::kTickSeconds; }
uint64_t FramesOf(double seconds) { return static_cast<uint64_t>(std::llround(seconds * platform::kCardSampleRate)); }

// The first pass, found on a machine and a thread of its own while the song
// is mixed: as the search goes, how long the pass lasts at least, then its
// length.
class FirstPassSearch {
 public:
  FirstPassSearch() : thread_([this] { Search(); }) {}
  ~FirstPassSearch() { thread_.join(); }
  FirstPassSearch(const FirstPassSearch&) = delete;
  FirstPassSearch& operator=(const FirstPassSearch&) = delete;

  // The length in frames, or a bound of at least `wanted`, once there is one.
  audio::FrameBound Bound(uint64_t wanted) {
    std::unique_lock hold(lock_);
    changed_.wait(hold, [&] { return seconds_ || FramesOf(SecondsOfPass(leastTicks_)) >= wanted; });
    if (seconds_) return {FramesOf(*seconds_), true};
    return {FramesOf(SecondsOfPass(leastTicks_)), false};
  }
  // The length in seconds, once it is found.
  double Seconds() {
    std::unique_lock hold(lock_);
    changed_.wait(hold, [&] { return seconds_.has_value(); });
    return *seconds_;
  }

 private:
  void Search() {
    const auto pass = audio::FirstPassTicks({assets::SongHeader, assets::PatternTable}, [this](uint32_t ticks) {
      {
        std::lock_guard hold(lock_);
        leastTicks_ = std::min(ticks, kNoLoopTicks);
      }
      changed_.notify_all();
    });
    {
      std::lock_guard hold(lock_);
      seconds_ = SecondsOfPass(pass ? *pass : kNoLoopTicks);
    }
    changed_.notify_all();
  }

  std::mutex lock_;
  std::condition_variable changed_;
  uint32_t leastTicks_ = 0;
  std::optional<double> seconds_;
  std::thread thread_;
};

}  // namespace

double SongFirstPassSeconds() {
  const auto pass = audio::FirstPassTicks({assets::SongHeader, assets::PatternTable});
  return SecondsOfPass(pass ? *pass : kNoLoopTicks);
}

int RunSongWav(const Options& options) {
  // The render cannot stop part-way: a signal removes the file and ends the
  // process.
  TemporaryFiles ours;
  ShutdownSignals signals(ours);
  OutputTarget target;
  std::string error = ResolveOutput(*options.songWavFile, OutputShape::kFile, target);
  std::unique_ptr<OutputSink> sink =
      error.empty() ? OutputSink::Open(target, ours, OutputSink::Completion::kReplaceDurably, error) : nullptr;
  if (!sink) return OutputFailed(error);
  // The first pass is found on a machine of its own, on a thread of its
  // own, while the instruments are synthesized and the song is mixed; the
  // mix never goes past what the search has shown to be in the pass.
  std::optional<FirstPassSearch> search;
  if (!options.songSeconds) search.emplace();
  // The mix does not wait for the file's writes: they go on a thread of
  // their own.
  WriteBehind behind(*sink);
  WavWriter wav;
  WavWithProgress tap(wav);
  std::optional<Progress> progress;
  bool opened = false;
  const audio::FrameBounds bounds = [&](uint64_t wanted) -> audio::FrameBound {
    audio::FrameBound bound;
    if (options.songSeconds) {
      bound = {FramesOf(*options.songSeconds), true};
    } else if (!opened && !behind.Seekable()) {
      // A stream's header holds the length: the first frame waits for it.
      bound = {FramesOf(search->Seconds()), true};
    } else {
      bound = search->Bound(wanted);
    }
    // The header goes before the first frame; a file's sizes are filled in
    // when it is complete.
    if (!opened) {
      opened = true;
      if (!wav.Open(behind, bound.known ? std::optional(bound.frames) : std::nullopt)) return {0, true};
    }
    if (bound.known && !progress) {
      const double length = options.songSeconds ? *options.songSeconds : search->Seconds();
      progress.emplace(stderr, ShouldShowProgress(options.quiet, WritesInto(target, STDERR_FILENO)), length);
      tap.ShowOn(&*progress);
    }
    return bound;
  };
  audio::RenderSong(bounds, tap);
  progress.reset();  // the line goes before whatever is said of the file
  std::string written = wav.Finish();
  if (!behind.Drain() && written.empty()) written = behind.error();
  OutputOutcome outcome;
  if (outcome.Complete(*sink, written) && !options.quiet && !WritesInto(target, STDERR_FILENO)) {
    std::cerr << "ironbars: wrote " << sink->name() << ": " << DescribeAudioFrames(wav.frames()) << "\n";
  }
  return outcome.Status(0, 0);
}

}  // namespace ironbars::host
