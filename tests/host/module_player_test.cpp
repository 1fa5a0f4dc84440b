// The exported module as another player reads it: libopenmpt loads it,
// sees its layout, plays each sample for as long and with the loop the
// module says, and times the song as our player does.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <libopenmpt/libopenmpt.hpp>
#include <string>
#include <vector>

#include "assets/module_layout.h"
#include "assets/song.h"
#include "audio/render/song_render.h"
#include "host/module_export.h"

namespace ironbars::host {
namespace {

namespace layout = assets::module_layout;
namespace record = layout::sample_record;

constexpr int kRate = 48'000;
constexpr double kPeriod428Hz = 3'546'895.0 / 428;  // a PAL tracker's playback rate at C-2

size_t Words(const std::vector<uint8_t>& m, size_t at) { return (size_t{m[at]} << 8 | m[at + 1]) * 2; }

TEST(ModulePlayer, OpensWithTheSongsLayoutNamesAndLength) {
  const std::vector<uint8_t> bytes = BuildModule();
  openmpt::module mod(bytes);
  EXPECT_EQ(mod.get_num_channels(), 4);
  EXPECT_EQ(mod.get_num_orders(), 30);
  EXPECT_EQ(mod.get_num_patterns(), 23);
  EXPECT_EQ(mod.get_metadata("type"), "mod");
  const std::vector<std::string> names = mod.get_sample_names();
  ASSERT_GE(names.size(), 18u);
  for (size_t s = 1; s <= 18; ++s) {
    const char* name = reinterpret_cast<const char*>(&assets::SongHeader[layout::SampleRecordAt(s) + record::kName]);
    EXPECT_EQ(names[s - 1], std::string(name, ::strnlen(name, record::kNameBytes))) << "sample " << s;
  }
  EXPECT_EQ(mod.get_metadata("title"), "behind bars");
  // libopenmpt finds the loop back to position 8 and times the first pass.
  const double ours = *audio::FirstPassSeconds({assets::SongHeader, assets::PatternTable});
  EXPECT_NEAR(mod.get_duration_seconds(), ours, ours * 0.02);
}

// The module with its song replaced by one note of `sample` at C-2.
std::vector<uint8_t> OneNote(const std::vector<uint8_t>& module, uint8_t sample) {
  std::vector<uint8_t> m = module;
  uint8_t* const d = m.data();
  // Only position 0 plays; the order list keeps its other entries, since a
  // module's pattern count is read from the highest one.
  d[layout::kSongLength] = 1;
  d[layout::kOrderList] = 0;
  std::memset(d + layout::kHeaderBytes, 0, layout::kPatternBytes);
  layout::WriteCell(std::span(m).subspan(layout::kHeaderBytes), 0, 0, 0, {sample, 428, 0, 0});
  return m;
}

// Seconds from the start of the note to the last of its output louder than
// a tenth of its peak, in three seconds of it.
double SoundingSeconds(const std::vector<uint8_t>& bytes) {
  openmpt::module mod(bytes);
  mod.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 1);  // no filter: sharp ends
  mod.set_render_param(openmpt::module::RENDER_VOLUMERAMPING_STRENGTH, 0);
  std::vector<float> out(3 * kRate);
  size_t done = 0;
  while (done < out.size()) {
    const size_t n = mod.read(kRate, std::min<size_t>(4096, out.size() - done), out.data() + done);
    if (n == 0) break;
    done += n;
  }
  float peak = 0;
  for (size_t i = 0; i < done; ++i) peak = std::max(peak, std::abs(out[i]));
  size_t last = 0;
  for (size_t i = 0; i < done; ++i) {
    if (std::abs(out[i]) > peak / 10) last = i;
  }
  return static_cast<double>(last + 1) / kRate;
}

// The same for the sample's own bytes played at C-2.
double SampleSeconds(const std::vector<uint8_t>& m, size_t start, size_t length) {
  const auto magnitude = [&](size_t i) { return std::abs(int{static_cast<int8_t>(m[start + i])}); };
  int peak = 0;
  for (size_t i = 0; i < length; ++i) peak = std::max(peak, magnitude(i));
  size_t last = 0;
  for (size_t i = 0; i < length; ++i) {
    if (magnitude(i) * 10 > peak) last = i;
  }
  return static_cast<double>(last + 1) / kPeriod428Hz;
}

TEST(ModulePlayer, PlaysEachSampleForItsLengthAndLoopsTheLoopedOnes) {
  const std::vector<uint8_t> m = BuildModule();
  size_t start = layout::kHeaderBytes + layout::kPatternTableBytes;
  for (uint8_t s = 1; s <= 18; ++s) {
    SCOPED_TRACE(::testing::Message() << "sample " << int{s});
    const size_t length = Words(m, layout::SampleRecordAt(s) + record::kLength);
    const bool loops = Words(m, layout::SampleRecordAt(s) + record::kLoopLength) > 2;
    const double heard = SoundingSeconds(OneNote(m, s));
    if (loops) {
      EXPECT_GT(heard, 2.5) << "a looped sample sounds on";
    } else {
      // It stops where its own bytes stop sounding, and never plays what
      // follows them; libopenmpt fades a cut note out over a few ms.
      EXPECT_NEAR(heard, SampleSeconds(m, start, length) + 0.004, 0.006);
    }
    start += length;
  }
}

}  // namespace
}  // namespace ironbars::host
