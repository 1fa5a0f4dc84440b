#include "host/clip_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "platform/clock.h"

namespace ironbars::host {
namespace {

struct Recorder final : platform::DisplaySink, platform::AudioSink {
  std::vector<platform::Picture> pictures;
  std::vector<platform::MachineTime> texts;  // the times of the text screens passed on
  int startTexts = 0;                        // the start text, handed over at the mode set
  std::vector<int16_t> samples;
  void ScanOut(const platform::Picture& picture) override { pictures.push_back(picture); }
  void ScanOutText(const platform::TextScreen& screen) override { texts.push_back(screen.time); }
  void ScanOutTextAtModeSet(const platform::TextScreen&) override { ++startTexts; }
  void WriteFrames(std::span<const int16_t> interleaved) override {
    samples.insert(samples.end(), interleaved.begin(), interleaved.end());
  }
};

constexpr platform::DisplayTiming kVga{};
const platform::MachineTime kPeriod = platform::ClocksFromSeconds(kVga.dotsPerFrame, kVga.dotClockHz);

platform::Picture PictureAt(platform::MachineTime time, uint8_t fill) {
  platform::Picture picture;
  picture.time = time;
  picture.pixels.fill(fill);
  return picture;
}

TEST(ClipWindow, PassesThePicturesShownInTheWindowWithTheirTimesFromItsStart) {
  Recorder out;
  ClipWindow clip(1.0, 2.0, kVga, &out, &out);
  const platform::MachineTime from = platform::kPitInputHz, to = 2 * platform::kPitInputHz;
  // Pictures every period from 0.5 s, each shown until its time.
  for (platform::MachineTime t = from / 2; t < 3 * from; t += kPeriod) clip.ScanOut(PictureAt(t, uint8_t(t % 251)));
  ASSERT_FALSE(out.pictures.empty());
  // The first is the one on screen at `from`, now ending within a period of
  // the clip's start; the last is the one on screen just before `to`, cut
  // at the window's end; and they are numbered from 0.
  EXPECT_GT(out.pictures.front().time, 0u);
  EXPECT_LE(out.pictures.front().time, kPeriod);
  EXPECT_EQ(out.pictures.back().time, to - from);
  for (size_t i = 0; i < out.pictures.size(); ++i) EXPECT_EQ(out.pictures[i].sequence, i);
  EXPECT_NEAR(static_cast<double>(out.pictures.size()), 1.0 * kVga.dotClockHz / kVga.dotsPerFrame, 1.0);
}

// The start text is at the run's start, the exit text's hold after the
// presentation: a clip holds each only where its window does.
TEST(ClipWindow, PassesTheTextScreensOfTheWindowAndTheStartTextOnlyFromTheStart) {
  const platform::MachineTime second = platform::kPitInputHz;
  struct Case {
    const char* name;
    std::optional<double> from, to;
    int startTexts;
    std::vector<platform::MachineTime> texts;
  };
  const Case cases[] = {
      {"the whole run", std::nullopt, std::nullopt, 1, {second, 3 * second}},
      {"from 2 s", 2.0, std::nullopt, 0, {second}},
      {"up to 2 s", std::nullopt, 2.0, 1, {second}},
  };
  for (const Case& c : cases) {
    Recorder out;
    ClipWindow clip(c.from, c.to, kVga, &out, &out);
    clip.ScanOutTextAtModeSet(platform::TextScreen{});
    for (platform::MachineTime t : {second, 3 * second}) {
      platform::TextScreen screen;
      screen.time = t;
      clip.ScanOutText(screen);
    }
    EXPECT_EQ(out.startTexts, c.startTexts) << c.name;
    EXPECT_EQ(out.texts, c.texts) << c.name;
  }
}

TEST(ClipWindow, PassesExactlyTheSoundOfTheWindowInAnyChunks) {
  Recorder out;
  ClipWindow clip(0.5, 1.25, kVga, nullptr, &out);
  // Stereo frames numbered by their index, in chunks that straddle both ends.
  std::vector<int16_t> chunk;
  for (uint32_t n = 0; n < 2 * platform::kCardSampleRate;) {
    chunk.clear();
    for (uint32_t i = 0; i < 997; ++i, ++n) {
      chunk.push_back(static_cast<int16_t>(n % 30000));
      chunk.push_back(0);
    }
    clip.WriteFrames(chunk);
  }
  ASSERT_EQ(out.samples.size(), 2u * 33075);  // 0.75 s at 44,100 a second
  EXPECT_EQ(out.samples.front(), 22050);      // the frame at 0.5 s is the first
  EXPECT_EQ(out.samples[out.samples.size() - 2], (55125 - 1) % 30000);
}

// The run ends once its pictures pass the window's end, and the exit text's
// hold at the DOS prompt once its text screens do.
TEST(ClipWindow, EndsTheRunAndTheHoldOnceTheWindowHasPassed) {
  const platform::MachineTime second = platform::kPitInputHz;
  struct Case {
    const char* name;
    std::function<void(ClipWindow&, platform::MachineTime)> show;
    std::function<std::vector<platform::MachineTime>(const Recorder&)> passed;
  };
  const Case cases[] = {
      {"pictures", [](ClipWindow& clip, platform::MachineTime t) { clip.ScanOut(PictureAt(t, 1)); },
       [](const Recorder& out) {
         std::vector<platform::MachineTime> times;
         for (const platform::Picture& picture : out.pictures) times.push_back(picture.time);
         return times;
       }},
      {"text screens",
       [](ClipWindow& clip, platform::MachineTime t) {
         platform::TextScreen screen;
         screen.time = t;
         clip.ScanOutText(screen);
       },
       [](const Recorder& out) { return out.texts; }},
  };
  for (const Case& c : cases) {
    platform::VirtualClock clock;
    platform::Pc pc(clock, platform::PcConfig{}, nullptr, nullptr);
    Recorder out;
    ClipWindow clip(std::nullopt, 1.0, kVga, &out, nullptr);
    clip.SetMachine(&pc);
    c.show(clip, second);  // shown just before 1 s
    EXPECT_FALSE(pc.ShutdownWasRequested()) << c.name;
    c.show(clip, second + kPeriod);  // shown from 1 s on
    EXPECT_TRUE(pc.ShutdownWasRequested()) << c.name;
    EXPECT_EQ(c.passed(out), std::vector<platform::MachineTime>{second}) << c.name << ": nothing moved without --from";
  }
}

}  // namespace
}  // namespace ironbars::host
