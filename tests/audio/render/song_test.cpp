// The composed song as the player and the card play it: its form (first
// pass, repeats), the player's rules it keeps, and its levels.
#include "assets/song.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "assets/module_layout.h"
#include "audio/render/song_render.h"

namespace ironbars::audio {
namespace {

namespace layout = assets::module_layout;

constexpr size_t kPlayedPositions = 28;  // positions 0-27; 28 and 29 are never reached

player::SongView Song() { return {assets::SongHeader, assets::PatternTable}; }

TEST(Song, FirstPassThenPositionsEightToTwentySevenRepeatInExactly3840Ticks) {
  const std::vector<uint32_t> loops = LoopTicks(Song(), 3);
  ASSERT_EQ(loops.size(), 3u);
  EXPECT_EQ(loops[1] - loops[0], 3840u);
  EXPECT_EQ(loops[2] - loops[1], 3840u);
  // The opening (positions 0-7) is about a quarter of the first pass.
  EXPECT_NEAR(loops[0] * kTickSeconds, 106.1, 1.0);
}

// Keeps every frame, and checks each write against the last bound told.
class BoundedRecorder final : public platform::AudioSink {
 public:
  void WriteFrames(std::span<const int16_t> interleaved) override {
    samples.insert(samples.end(), interleaved.begin(), interleaved.end());
    if (samples.size() / 2 > told) past = true;
  }
  std::vector<int16_t> samples;
  uint64_t told = 0;
  bool past = false;
};

TEST(RenderSong, ALengthToldAsTheRenderGoesGivesTheSameFramesAndNoneBeyondABound) {
  constexpr uint64_t kLength = 3 * platform::kCardSampleRate + 17;
  BoundedRecorder whole;
  whole.told = kLength;
  RenderSong(kLength, whole);
  ASSERT_EQ(whole.samples.size(), 2 * kLength);
  // Bounds of 7,000 frames at a time, the length itself once past half of it.
  BoundedRecorder stepped;
  size_t asked = 0;
  RenderSong(
      [&](uint64_t wanted) {
        ++asked;
        EXPECT_GT(wanted, stepped.told) << "asked again before the last bound was reached";
        const uint64_t bound = (wanted + 6'999) / 7'000 * 7'000;
        if (bound > kLength / 2) {
          stepped.told = kLength;
          return FrameBound{kLength, true};
        }
        stepped.told = bound;
        return FrameBound{bound, false};
      },
      stepped);
  EXPECT_FALSE(stepped.past);
  EXPECT_GT(asked, 2u);
  EXPECT_EQ(stepped.samples, whole.samples);
}

TEST(RenderSong, ALengthOfNothingGivesNoFrames) {
  BoundedRecorder none;
  RenderSong([](uint64_t) { return FrameBound{0, true}; }, none);
  EXPECT_TRUE(none.samples.empty());
}

TEST(Song, TheSearchForTheFirstPassTellsBoundsThatHold) {
  std::vector<uint32_t> told;
  const auto pass = FirstPassTicks(Song(), [&](uint32_t ticks) { told.push_back(ticks); });
  ASSERT_TRUE(pass);
  EXPECT_EQ(pass, FirstPassTicks(Song()));
  ASSERT_FALSE(told.empty());
  EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
  EXPECT_LE(told.back(), *pass);
  EXPECT_GE(told.back() + 1, *pass) << "told up to the tick before the end";
}

TEST(Song, EveryPlayedCellKeepsThePlayersRules) {
  const std::vector<uint8_t> patterns(assets::PatternTable.begin(), assets::PatternTable.end());
  std::set<size_t> played;
  for (size_t i = 0; i < kPlayedPositions; ++i) played.insert(assets::SongHeader[layout::kOrderList + i]);
  const std::set<uint8_t> allowedEffects{0x0, 0x1, 0x2, 0x3, 0x4, 0xA, 0xB, 0xC, 0xF};
  std::set<uint8_t> speeds;
  std::set<uint8_t> samples;
  int jumps = 0;
  for (size_t p : played) {
    for (size_t row = 0; row < layout::kRowsPerPattern; ++row) {
      for (size_t c = 0; c < layout::kChannels; ++c) {
        const layout::PatternCell cell = layout::ReadCell(patterns, p, row, c);
        SCOPED_TRACE(::testing::Message() << "pattern " << p << " row " << row << " channel " << c + 1);
        if (cell.period != 0) {
          EXPECT_GE(cell.period, 56) << "silent below period 56";
          EXPECT_LE(cell.period, 1712) << "the player drops periods above 1712";
        }
        if (cell.sample != 0) {
          EXPECT_LE(cell.sample, 18) << "samples 19-31 are empty";
          samples.insert(cell.sample);
        }
        EXPECT_TRUE(allowedEffects.count(cell.effect)) << "effect " << int{cell.effect};
        if (cell.effect == 0xF) {
          EXPECT_GE(cell.parameter, 2);
          EXPECT_LE(cell.parameter, 10) << "speeds only: no tempo, a tick stays 20 ms";
          speeds.insert(cell.parameter);
        }
        if (cell.effect == 0xC) {
          EXPECT_LE(cell.parameter, 64);
        }
        if (cell.effect == 0xB) {
          ++jumps;
          EXPECT_EQ(p, 19u);
          EXPECT_EQ(row, 63u);
          EXPECT_EQ(cell.parameter, 8);
        }
      }
    }
  }
  EXPECT_EQ(jumps, 1) << "one jump: the loop back to position 8";
  EXPECT_GE(samples.size(), 14u) << "most instruments have a part";
  // Pattern 0 begins at speed 3.
  bool speedThree = false;
  for (size_t c = 0; c < layout::kChannels; ++c) {
    const layout::PatternCell cell = layout::ReadCell(patterns, 0, 0, c);
    speedThree = speedThree || (cell.effect == 0xF && cell.parameter == 3);
  }
  EXPECT_TRUE(speedThree);
}

// Periods 113-856 (C-1 to B-3) are the four-channel format's range: a
// tracker keeping to it cannot play a note outside at its pitch, and players
// take a module that has one for another tracker's. Every pattern, the coda's
// too, stays inside, so the export plays everywhere as we play it.
TEST(Song, EveryNoteOfEveryPatternLiesWithinTheFormatsPeriods113To856) {
  const std::vector<uint8_t> patterns(assets::PatternTable.begin(), assets::PatternTable.end());
  int notes = 0;
  for (size_t p = 0; p < patterns.size() / layout::kPatternBytes; ++p) {
    for (size_t row = 0; row < layout::kRowsPerPattern; ++row) {
      for (size_t c = 0; c < layout::kChannels; ++c) {
        const layout::PatternCell cell = layout::ReadCell(patterns, p, row, c);
        if (cell.period == 0) continue;
        ++notes;
        EXPECT_GE(cell.period, 113) << "pattern " << p << " row " << row << " channel " << c + 1;
        EXPECT_LE(cell.period, 856) << "pattern " << p << " row " << row << " channel " << c + 1;
      }
    }
  }
  EXPECT_GT(notes, 500) << "the song's notes were read";
}

// Peak and RMS in dBFS of interleaved 16-bit frames, and the full-scale
// samples among them.
struct Levels {
  double peakDb = -200;
  double rmsDb = -200;
  size_t fullScale = 0;
};

class Meter final : public platform::AudioSink {
 public:
  void WriteFrames(std::span<const int16_t> interleaved) override {
    for (int16_t v : interleaved) {
      const int magnitude = std::abs(int{v});
      peak_ = std::max(peak_, magnitude);
      sum_ += static_cast<double>(v) * v;
      if (magnitude >= 32767) ++fullScale_;
    }
    count_ += interleaved.size();
  }
  Levels Read() const {
    return {
        20 * std::log10(std::max(peak_, 1) / 32768.0),
        10 * std::log10(std::max(sum_ / static_cast<double>(std::max<size_t>(count_, 1)), 1.0) / (32768.0 * 32768.0)),
        fullScale_};
  }

 private:
  int peak_ = 0;
  double sum_ = 0;
  size_t count_ = 0;
  size_t fullScale_ = 0;
};

Levels Measure(const std::vector<uint8_t>& patterns, double seconds) {
  Meter meter;
  RenderSong({assets::SongHeader, patterns}, static_cast<uint64_t>(seconds * platform::kCardSampleRate), meter);
  return meter.Read();
}

TEST(Song, TheFirstPassPeaksBelowFullScaleAndNoChannelDrownsTheOthers) {
  const double firstPass = kLeadInSeconds + *FirstPassSeconds(Song());
  const std::vector<uint8_t> patterns(assets::PatternTable.begin(), assets::PatternTable.end());
  const Levels all = Measure(patterns, firstPass);
  EXPECT_EQ(all.fullScale, 0u) << "clipped";
  EXPECT_LE(all.peakDb, -0.5);
  EXPECT_GE(all.peakDb, -3.0);
  // Each channel alone: its notes and volumes removed from the others (the
  // speed and jump effects stay, so the timing is the same).
  std::vector<double> rms;
  for (size_t solo = 0; solo < 4; ++solo) {
    std::vector<uint8_t> alone = patterns;
    for (size_t at = 0; at < alone.size(); at += layout::kCellBytes) {
      if ((at / layout::kCellBytes) % layout::kChannels == solo) continue;
      const auto bytes = std::span(alone).subspan(at).first<layout::kCellBytes>();
      const layout::PatternCell cell = layout::DecodeCell(bytes);
      const bool timing = cell.effect == 0xB || cell.effect == 0xF;
      const auto kept =
          layout::EncodeCell(timing ? layout::PatternCell{0, 0, cell.effect, cell.parameter} : layout::PatternCell{});
      std::copy(kept.begin(), kept.end(), bytes.begin());
    }
    rms.push_back(Measure(alone, firstPass).rmsDb);
  }
  const auto [quietest, loudest] = std::minmax_element(rms.begin(), rms.end());
  EXPECT_LT(*loudest - *quietest, 4.0) << "channel RMS " << rms[0] << " " << rms[1] << " " << rms[2] << " " << rms[3];
}

}  // namespace
}  // namespace ironbars::audio
