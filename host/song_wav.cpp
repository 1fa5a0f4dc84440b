#include "host/song_wav.h"

#include <unistd.h>

#include <cmath>
#include <future>

#include "assets/song.h"
#include "audio/render/song_render.h"
#include "host/output_set.h"
#include "host/progress.h"
#include "host/session.h"
#include "host/signals.h"
#include "host/wav_writer.h"

namespace ironbars::host {

namespace {
// The song's frames to the WAV, their time to the progress line.
class WavWithProgress final : public platform::AudioSink {
 public:
  WavWithProgress(WavWriter& wav, Progress& progress) : wav_(wav), progress_(progress) {}
  void WriteFrames(std::span<const int16_t> interleaved) override {
    wav_.WriteFrames(interleaved);
    progress_.Update(static_cast<double>(wav_.frames()) / platform::kCardSampleRate);
  }

 private:
  WavWriter& wav_;
  Progress& progress_;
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
  const double length = options.songSeconds ? *options.songSeconds : SongFirstPassSeconds();
  const auto frames = static_cast<uint64_t>(std::llround(length * platform::kCardSampleRate));
  WavWriter wav;
  OutputOutcome outcome;
  if (wav.Open(*sink, frames)) {
    Progress progress(stderr, ShouldShowProgress(options.quiet, WritesInto(target, STDERR_FILENO)), length);
    WavWithProgress tap(wav, progress);
    audio::RenderSong(frames, tap);
  }
  (void)outcome.Complete(*sink, wav.Finish());
  return outcome.Status(0, 0);
}

}  // namespace ironbars::host
