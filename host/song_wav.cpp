#include "host/song_wav.h"

#include <unistd.h>

#include <cmath>
#include <future>
#include <iostream>
#include <optional>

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
}  // namespace

double SongFirstPassSeconds() {
  const auto pass = audio::FirstPassSeconds({assets::SongHeader, assets::PatternTable});
  // A song that never loops is rendered for the longest it could take.
  return audio::kLeadInSeconds + (pass ? *pass : 100'000 * audio::kTickSeconds);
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
  // own, while the instruments are synthesized; the WAV's header, which
  // holds the length, is written once both are done, before any frame.
  std::future<double> firstPass;
  if (!options.songSeconds) firstPass = std::async(std::launch::async, SongFirstPassSeconds);
  // The mix does not wait for the file's writes: they go on a thread of
  // their own.
  WriteBehind behind(*sink);
  WavWriter wav;
  WavWithProgress tap(wav);
  std::optional<Progress> progress;
  const auto frames = [&]() -> uint64_t {
    const double length = options.songSeconds ? *options.songSeconds : firstPass.get();
    const auto count = static_cast<uint64_t>(std::llround(length * platform::kCardSampleRate));
    if (!wav.Open(behind, count)) return 0;
    progress.emplace(stderr, ShouldShowProgress(options.quiet, WritesInto(target, STDERR_FILENO)), length);
    tap.ShowOn(&*progress);
    return count;
  };
  audio::RenderSong(frames, tap);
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
