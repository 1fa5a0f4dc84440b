#include "host/song_wav.h"

#include <cmath>
#include <future>

#include "assets/song.h"
#include "audio/render/song_render.h"
#include "host/wav_writer.h"

namespace ironbars::host {

double SongFirstPassSeconds() {
  const auto pass = audio::FirstPassSeconds({assets::SongHeader, assets::PatternTable});
  // A song that never loops is rendered for the longest it could take.
  return audio::kLeadInSeconds + (pass ? *pass : 100'000 * audio::kTickSeconds);
}

std::string WriteSongWav(const std::filesystem::path& path, std::optional<double> seconds) {
  WavWriter wav;
  if (std::string error = wav.Open(path); !error.empty()) return error;
  // The first pass is found on a machine of its own, on another thread,
  // while the song's machine synthesizes its instruments.
  std::future<double> firstPass;
  if (!seconds) firstPass = std::async(std::launch::async, SongFirstPassSeconds);
  audio::RenderSong(
      [&] {
        const double length = seconds ? *seconds : firstPass.get();
        return static_cast<uint64_t>(std::llround(length * platform::kCardSampleRate));
      },
      wav);
  if (!wav.error().empty()) return wav.error();
  return wav.Finish();
}

}  // namespace ironbars::host
