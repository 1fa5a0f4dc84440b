/*
 * Runs the intro on a virtual clock and boils its pictures, sound, printed text and card writes
 * down to lines of text. Recorder folds equal pictures into runs, AudioHashes cuts the sound into
 * seconds, and an observer on the player hashes register writes by blocks of 100 ticks. The order
 * in TracePresentation matters: sinks and observer are in place before the run, the audio is
 * closed and detached before the hold at the prompt, and the report is put together last.
 */
#include "golden/trace.h"

#include <cinttypes>
#include <cstdio>
#include <span>
#include <vector>

#include "platform/text_screen.h"
#include "program/intro.h"

namespace ironbars::golden {

namespace {

// FNV-1a: xor first, then multiply, wrapping modulo 2^64. Empty input gives the starting value,
// not 0.
uint64_t Fnv1a64(std::span<const uint8_t> bytes) {
  uint64_t hash = 0xcbf29ce484222325u;
  for (uint8_t b : bytes) hash = (hash ^ b) * 0x100000001b3u;
  return hash;
}

// A run of equal pictures in a row, both ends included. Equal pictures 5, 6 and 7 become first 5,
// last 7, with the time of picture 5.
struct Shown {
  uint64_t first;
  uint64_t last;
  platform::MachineTime time;
  uint64_t pixels;
  uint64_t dac;
};

class Recorder final : public platform::DisplaySink {
 public:
  void ScanOut(const platform::Picture& picture) override {
    const uint64_t pixels = Fnv1a64(picture.pixels);
    const uint64_t dac = Fnv1a64(picture.dac);
    // Only the latest run is compared, so a picture that comes back after a different one opens a
    // new run. A palette change alone opens one too.
    if (!runs_.empty() && runs_.back().pixels == pixels && runs_.back().dac == dac) {
      runs_.back().last = picture.sequence;
      return;
    }
    runs_.push_back({picture.sequence, picture.sequence, picture.time, pixels, dac});
  }
  // Text pictures, numbered among themselves: the start text handed over at
  // the mode set, then each text-mode retrace's. The DAC column stays 0:
  // the text colours are fixed.
  void ScanOutText(const platform::TextScreen& screen) override { AddText(screen); }
  void ScanOutTextAtModeSet(const platform::TextScreen& screen) override { AddText(screen); }
  const std::vector<Shown>& runs() const { return runs_; }
  const std::vector<Shown>& textRuns() const { return textRuns_; }
  uint64_t textPictures() const { return textPictures_; }

 private:
  void AddText(const platform::TextScreen& screen) {
    const platform::TextPicture& picture = textCache_.Render(screen);
    // An unchanged screen keeps the hash of the last change, so textHash_ must outlive the call.
    if (textCache_.Changed()) textHash_ = Fnv1a64(picture.pixels);
    const uint64_t n = textPictures_++;
    if (!textRuns_.empty() && textRuns_.back().pixels == textHash_) {
      textRuns_.back().last = n;
      return;
    }
    textRuns_.push_back({n, n, screen.time, textHash_, 0});
  }

  std::vector<Shown> runs_;
  std::vector<Shown> textRuns_;
  platform::TextPictureCache textCache_;
  uint64_t textHash_ = 0;
  uint64_t textPictures_ = 0;
};

// The card's output, hashed per second of audio.
class AudioHashes final : public platform::AudioSink {
 public:
  void WriteFrames(std::span<const int16_t> interleaved) override {
    for (int16_t sample : interleaved) {
      const auto u = static_cast<uint16_t>(sample);
      // Low byte first, whatever the host's byte order, so the trace is the same on each machine.
      for (uint8_t b : {static_cast<uint8_t>(u & 0xFF), static_cast<uint8_t>(u >> 8)}) hash_ = (hash_ ^ b) * kPrime;
      // Samples of both channels are counted, hence twice the rate for a second. Testing after
      // each sample makes the hashes independent of how the frames are split into calls.
      if (++samples_ % (2 * platform::kCardSampleRate) == 0) Close();
    }
  }
  void Close() {
    // Without new samples there is nothing to close: 2 s of sound give two hashes, not a third
    // empty one, while 2.5 s give three.
    if (samples_ == closedAt_) return;
    seconds_.push_back(hash_);
    hash_ = kBasis;
    closedAt_ = samples_;
  }
  const std::vector<uint64_t>& seconds() const { return seconds_; }
  uint64_t frames() const { return samples_ / 2; }

 private:
  static constexpr uint64_t kBasis = 0xcbf29ce484222325u;
  static constexpr uint64_t kPrime = 0x100000001b3u;
  uint64_t hash_ = kBasis;
  uint64_t samples_ = 0;
  uint64_t closedAt_ = 0;
  std::vector<uint64_t> seconds_;
};

class Text final : public platform::TextConsole {
 public:
  void Write(std::string_view text) override { text_ += text; }
  // The backspaces take the cursor back over what was put, so one '|' is recorded as "|\b".
  void PutCharAtCursor(char c, uint16_t count) override { text_ += std::string(count, c) + std::string(count, '\b'); }
  void Clear() override { text_ += '\f'; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Longer text is cut at 159 characters. The longest line, a picture's, needs at most 3 x 20
// digits, 2 x 16 hex digits and 5 separators: 97.
std::string Line(const char* format, auto... values) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, format, values...);
  return buffer;
}

}  // namespace

std::string TracePresentation(const platform::PcConfig& config) {
  platform::VirtualClock clock;
  Recorder recorder;
  Text text;
  platform::Pc pc(clock, config, &recorder, &text);
  platform::SoundCard card;
  AudioHashes audio;
  card.SetAudioSink(&audio);
  pc.AttachSoundCard(card, 0x220);
  program::Intro intro(pc);
  // The tick handler's register writes, hashed per 100 ticks.
  std::vector<std::pair<uint64_t, uint64_t>> writeHashes;  // writes, hash
  intro.player.SetWriteObserver([&writeHashes](const audio::player::CardWrite& w) {
    if (!w.inInterrupt) return;
    // Ticks count from 1 here: 1 to 100 fall in block 0, 101 opens block 1. Blocks skipped over
    // keep a count of 0 and the starting hash.
    const size_t block = (w.tick - 1) / 100;
    if (writeHashes.size() <= block) writeHashes.resize(block + 1, {0, 0xcbf29ce484222325u});
    const std::string line = audio::player::FormatCardWrite(w) + "\n";
    writeHashes[block].first++;
    // Xor alone would ignore order and cancel equal pairs. Adding a multiple of the write's number
    // in its block, already raised above, ties each write to its place.
    writeHashes[block].second ^= Fnv1a64({reinterpret_cast<const uint8_t*>(line.data()), line.size()}) +
                                 writeHashes[block].first * 0x9E3779B97F4A7C15u;
  });
  const int code = pc.Run([&intro] { intro.Main(); });
  audio.Close();
  // DOS's prompt under the exit text for the hosts' default hold; the
  // card's sound there is not in the trace.
  card.SetAudioSink(nullptr);
  // The recorder is still attached, so the text screens of the hold join the trace.
  static_cast<void>(pc.IdleUntil(pc.Now() + platform::ClocksInSeconds(platform::kDefaultExitHoldSeconds)));

  std::string out =
      "# The whole presentation, offline, default machine. Regenerate on purpose:\n"
      "#   cmake --build build --target regenerate-golden\n";
  out += Line("exit %d\n", code);
  const std::string& printed = text.text();
  out += Line("text %zu bytes fnv1a64 %016" PRIx64 "\n", printed.size(),
              Fnv1a64({reinterpret_cast<const uint8_t*>(printed.data()), printed.size()}));
  const auto& runs = recorder.runs();
  // Pictures are numbered from 0, so the last number plus one is the count.
  out += Line("pictures %" PRIu64 "\n", runs.empty() ? uint64_t{0} : runs.back().last + 1);
  out += "# first last machine-time pixels-fnv1a64 dac-fnv1a64\n";
  for (const Shown& run : runs) {
    out += Line("%" PRIu64 " %" PRIu64 " %" PRIu64 " %016" PRIx64 " %016" PRIx64 "\n", run.first, run.last, run.time,
                run.pixels, run.dac);
  }
  out += Line("text screens %" PRIu64 "\n", recorder.textPictures());
  out += "# first last machine-time pixels-fnv1a64\n";
  for (const Shown& run : recorder.textRuns()) {
    out += Line("%" PRIu64 " %" PRIu64 " %" PRIu64 " %016" PRIx64 "\n", run.first, run.last, run.time, run.pixels);
  }
  out += Line("audio %" PRIu64 " frames\n", audio.frames());
  out += "# second audio-fnv1a64\n";
  for (size_t i = 0; i < audio.seconds().size(); ++i) out += Line("%zu %016" PRIx64 "\n", i, audio.seconds()[i]);
  out += "# ticks card-writes hash\n";
  for (size_t i = 0; i < writeHashes.size(); ++i) {
    // The label names the full hundred even when the run ended inside it.
    out += Line("%zu-%zu %" PRIu64 " %016" PRIx64 "\n", 100 * i + 1, 100 * i + 100, writeHashes[i].first,
                writeHashes[i].second);
  }
  return out;
}

}  // namespace ironbars::golden
