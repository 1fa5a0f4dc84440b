#include "host/song_wav.h"

#include <cmath>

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
  const double length = seconds ? *seconds : SongFirstPassSeconds();
  const auto frames = static_cast<uint64_t>(std::llround(length * platform::kCardSampleRate));
  audio::RenderSong(frames, wav);
  if (!wav.error().empty()) return wav.error();
  return wav.Finish();
}

}  // namespace ironbars::host
