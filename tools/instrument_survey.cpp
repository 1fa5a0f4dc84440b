// instrument_survey OUTDIR: plays each of the song's 18 samples alone through
// the player and the card model at a few periods, writes every rendering as
// OUTDIR/sampleNN-pPERIOD.wav with a spectrogram beside it (drawn by sox,
// which must be on the PATH), and prints what each sounds like: its pitch early and late in
// the note, how long it sounds at period 428 (C-2), how fast it dies away
// and whether it loops. This is how the song's instrument roles were chosen.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "assets/module_layout.h"
#include "assets/song.h"
#include "audio/player/player_tables.h"
#include "audio/render/song_render.h"
#include "host/wav_writer.h"

extern char** environ;

namespace {

using namespace ironbars;
namespace layout = assets::module_layout;

constexpr double kRate = platform::kCardSampleRate;
constexpr std::array<uint16_t, 3> kPeriods{856, 428, 214};  // C-1, C-2, C-3
constexpr size_t kSamples = 18;
constexpr double kSeconds = 3.0;

class Collect final : public platform::AudioSink {
 public:
  void WriteFrames(std::span<const int16_t> interleaved) override {
    frames.insert(frames.end(), interleaved.begin(), interleaved.end());
  }
  std::vector<int16_t> frames;
};

// A one-cell song: sample `sample` at `period` on channel 1, row 0 of the
// only position, at speed 6 so the pattern does not come round again within
// the rendering.
std::vector<int16_t> RenderNote(uint8_t sample, uint16_t period) {
  std::array<uint8_t, layout::kHeaderBytes> header = assets::SongHeader;
  header[layout::kSongLength] = 1;
  std::fill_n(header.begin() + layout::kOrderList, layout::kOrderEntries, 0);
  std::vector<uint8_t> patterns(layout::kPatternTableBytes, 0);
  layout::WriteCell(patterns, 0, 0, 0, {sample, period, 0, 0});
  Collect out;
  audio::RenderSong({header, patterns}, static_cast<uint64_t>(kSeconds * kRate), out);
  return out.frames;
}

std::vector<double> Mono(const std::vector<int16_t>& stereo) {
  std::vector<double> mono(stereo.size() / 2);
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = (stereo[2 * i] + stereo[2 * i + 1]) / 65536.0;
  return mono;
}

double Rms(const std::vector<double>& x, size_t from, size_t count) {
  double sum = 0;
  const size_t end = std::min(x.size(), from + count);
  for (size_t i = from; i < end; ++i) sum += x[i] * x[i];
  return end > from ? std::sqrt(sum / static_cast<double>(end - from)) : 0.0;
}

// The strongest periodicity in a window by normalised autocorrelation, 30 Hz
// to 3 kHz; the shortest lag within 10 % of the best wins, so a pitch is not
// read an octave low. Nothing when the window is noise.
std::optional<double> Pitch(const std::vector<double>& x, size_t from, size_t length) {
  const size_t minLag = static_cast<size_t>(kRate / 3000);
  const size_t maxLag = static_cast<size_t>(kRate / 30);
  if (from + length + maxLag > x.size()) return std::nullopt;
  std::vector<double> score(maxLag + 1, 0.0);
  double best = 0;
  for (size_t lag = minLag; lag <= maxLag; ++lag) {
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = from; i < from + length; ++i) {
      xy += x[i] * x[i + lag];
      xx += x[i] * x[i];
      yy += x[i + lag] * x[i + lag];
    }
    score[lag] = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
    best = std::max(best, score[lag]);
  }
  if (best < 0.6) return std::nullopt;
  for (size_t lag = minLag + 1; lag < maxLag; ++lag) {
    if (score[lag] >= best * 0.9 && score[lag] >= score[lag - 1] && score[lag] >= score[lag + 1]) {
      // Parabolic refinement between the neighbouring lags.
      const double a = score[lag - 1], b = score[lag], c = score[lag + 1];
      const double shift = (a - 2 * b + c) != 0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0;
      return kRate / (static_cast<double>(lag) + shift);
    }
  }
  return std::nullopt;
}

std::string NoteName(double hz) {
  static constexpr std::array<const char*, 12> kNames{"C-", "C#", "D-", "D#", "E-", "F-",
                                                      "F#", "G-", "G#", "A-", "A#", "B-"};
  const double midi = 69 + 12 * std::log2(hz / 440.0);
  const long nearest = std::lround(midi);
  const int cents = static_cast<int>(std::lround((midi - static_cast<double>(nearest)) * 100));
  const long octave = nearest / 12 - 1;
  char text[32];
  std::snprintf(text, sizeof text, "%s%ld%+dc", kNames[static_cast<size_t>(nearest % 12)], octave, cents);
  return text;
}

std::string Describe(std::optional<double> hz) {
  if (!hz) return "noise";
  char text[48];
  std::snprintf(text, sizeof text, "%.1f Hz %s", *hz, NoteName(*hz).c_str());
  return text;
}

// Runs sox to draw the rendering's spectrogram; argv is passed as it is, so
// no shell sees the file names. Returns what went wrong, or "" once sox has
// drawn the picture.
[[nodiscard]] std::string Spectrogram(const std::filesystem::path& wav, const std::filesystem::path& png,
                                      const std::string& title) {
  std::vector<std::string> args{"sox", wav.string(), "-n", "spectrogram", "-x", "600",
                                "-y",  "257",        "-t", title,         "-o", png.string()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (const int error = posix_spawnp(&pid, "sox", nullptr, nullptr, argv.data(), environ); error != 0) {
    return "cannot run sox (it draws the spectrograms): " + std::string(std::strerror(error));
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return "lost sox while it drew " + png.string() + ": " + std::strerror(errno);
  }
  if (WIFSIGNALED(status)) {
    return "sox was killed by signal " + std::to_string(WTERMSIG(status)) + " drawing " + png.string();
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return "sox failed (exit status " + std::to_string(WEXITSTATUS(status)) + ") drawing " + png.string();
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: instrument_survey OUTDIR\n";
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::cerr << "instrument_survey: cannot create " << dir.string() << ": " << ec.message() << "\n";
    return 1;
  }
  std::printf("%-6s %-22s %-6s %-30s %-30s %9s %9s %s\n", "sample", "name", "loops", "pitch early (C-2)",
              "pitch late (C-2)", "length", "decay", "pitch at C-1 / C-3");
  for (uint8_t s = 1; s <= kSamples; ++s) {
    const char* name =
        reinterpret_cast<const char*>(&assets::SongHeader[layout::SampleRecordAt(s) + layout::sample_record::kName]);
    const std::string label(name, ::strnlen(name, layout::sample_record::kNameBytes));
    std::array<std::string, kPeriods.size()> early;
    double lengthMs = 0, decayDb = 0;
    std::string late;
    for (size_t p = 0; p < kPeriods.size(); ++p) {
      const std::vector<int16_t> stereo = RenderNote(s, kPeriods[p]);
      char base[40];
      std::snprintf(base, sizeof base, "sample%02u-p%u", static_cast<unsigned>(s), static_cast<unsigned>(kPeriods[p]));
      std::string error = host::WriteWavFile(dir / (std::string(base) + ".wav"), stereo);
      if (error.empty()) {
        error = Spectrogram(dir / (std::string(base) + ".wav"), dir / (std::string(base) + ".png"),
                            "sample " + std::to_string(s) + " " + label + ", period " + std::to_string(kPeriods[p]));
      }
      if (!error.empty()) {
        std::cerr << "instrument_survey: " << error << "\n";
        return 1;
      }

      const std::vector<double> x = Mono(stereo);
      const double peak = std::max(
          1e-9, *std::max_element(x.begin(), x.end(), [](double a, double b) { return std::abs(a) < std::abs(b); }));
      const auto loud = [&](double v) { return std::abs(v) > std::abs(peak) * 0.01; };
      const auto first = std::find_if(x.begin(), x.end(), loud);
      const auto last = std::find_if(x.rbegin(), x.rend(), loud);
      const size_t onset = static_cast<size_t>(first - x.begin());
      const size_t end = x.size() - static_cast<size_t>(last - x.rbegin());
      const size_t sounding = end > onset ? end - onset : 0;
      const size_t window = std::min<size_t>(static_cast<size_t>(0.04 * kRate), sounding / 3);
      early[p] = Describe(Pitch(x, onset + window / 4, window));
      if (kPeriods[p] == 428) {
        late = Describe(Pitch(x, end > 2 * window ? end - 2 * window : onset, window));
        lengthMs = 1000.0 * static_cast<double>(sounding) / kRate;
        const size_t tenth = std::max<size_t>(sounding / 10, 1);
        const double head = Rms(x, onset, tenth), tail = Rms(x, end - tenth, tenth);
        decayDb = 20 * std::log10(std::max(tail, 1e-9) / std::max(head, 1e-9));
      }
    }
    const bool loops = audio::player::SampleLoopTable[s - 1u] != 0;
    char length[24];
    std::snprintf(length, sizeof length, loops ? ">%.0f ms" : "%.0f ms", lengthMs);
    std::printf("%-6u %-22s %-6s %-30s %-30s %9s %6.1f dB %s / %s\n", static_cast<unsigned>(s), label.c_str(),
                loops ? "yes" : "no", early[1].c_str(), late.c_str(), length, decayDb, early[0].c_str(),
                early[2].c_str());
  }
  return 0;
}
