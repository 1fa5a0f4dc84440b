// The live machine's runs: jumps land on the picture a run from power-on
// shows there, and a run speaks only while it is the one on show and live.
#include "host/machine_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/session.h"

namespace ironbars::host {
namespace {

using namespace std::chrono_literals;

constexpr platform::MachineTime kSecond = platform::kPitInputHz;
// The longest a test waits for a sign before it fails.
constexpr auto kPatience = 120s;

struct Shown {
  uint64_t sequence = 0;
  platform::MachineTime time = 0;
  std::array<uint8_t, platform::kScreenBytes> pixels{};
};

// What a run hands the host, kept for the test's thread to read.
class HostRecord final : public platform::DisplaySink, public platform::TextConsole {
 public:
  void ScanOut(const platform::Picture& picture) override {
    std::lock_guard lock(mutex_);
    shown_.push_back({picture.sequence, picture.time, picture.pixels});
    changed_.notify_all();
  }
  void Write(std::string_view text) override {
    std::lock_guard lock(mutex_);
    text_ += text;
  }
  void PutCharAtCursor(char, uint16_t) override {}
  void Clear() override {}
  void Finished() {
    std::lock_guard lock(mutex_);
    finished_ = true;
    changed_.notify_all();
  }

  // Waits until `count` pictures have come; the one at count - 1.
  Shown WaitForPicture(size_t count) {
    std::unique_lock lock(mutex_);
    EXPECT_TRUE(changed_.wait_for(lock, kPatience, [&] { return shown_.size() >= count; }));
    return shown_.size() >= count ? shown_[count - 1] : Shown{};
  }
  // Waits for the first picture at or after `time`; all pictures since `from`.
  std::vector<Shown> WaitForTime(platform::MachineTime time, size_t from) {
    std::unique_lock lock(mutex_);
    EXPECT_TRUE(changed_.wait_for(lock, kPatience, [&] { return !shown_.empty() && shown_.back().time >= time; }));
    return {shown_.begin() + static_cast<std::ptrdiff_t>(std::min(from, shown_.size())), shown_.end()};
  }
  void WaitForFinish() {
    std::unique_lock lock(mutex_);
    EXPECT_TRUE(changed_.wait_for(lock, kPatience, [&] { return finished_; }));
  }
  size_t pictures() {
    std::lock_guard lock(mutex_);
    return shown_.size();
  }
  std::string text() {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Shown> shown_;
  std::string text_;
  bool finished_ = false;
};

class Runs : public ::testing::Test {
 protected:
  Options options;
  HostRecord record;
  HostOutputs host{options, record, record, nullptr, [this] { record.Finished(); }};
};

// The first picture of a timeline phase in a run from power-on on the
// virtual clock, as offline: the reference a jump must land on.
Shown FirstPictureOfPhase(const Options& options, uint16_t phase) {
  struct Finder final : platform::DisplaySink {
    const runtime::FrameClockState* timeline = nullptr;
    platform::Pc* pc = nullptr;
    uint16_t phase = 0;
    std::optional<Shown> found;
    void ScanOut(const platform::Picture& picture) override {
      if (found || timeline->TimelinePhase < phase) return;
      found = Shown{picture.sequence, picture.time, picture.pixels};
      pc->RequestShutdown();
    }
  } finder;
  platform::VirtualClock clock;
  platform::Pc pc(clock, MachineConfig(options), &finder, nullptr);
  program::Intro intro(pc);
  finder.timeline = &intro.frameClock.state;
  finder.pc = &pc;
  finder.phase = phase;
  pc.Run([&intro] { intro.Main(); });
  EXPECT_TRUE(finder.found.has_value());
  return finder.found.value_or(Shown{});
}

TEST_F(Runs, AJumpToTheModelSceneShowsTheFirstPictureOfItsScriptAndStaysPausedThere) {
  const Shown expected = FirstPictureOfPhase(options, runtime::kModelScriptPhase);
  {
    MachineRun run(host, JumpTarget{0, runtime::kModelScriptPhase}, true);
    const Shown first = record.WaitForPicture(1);
    EXPECT_EQ(first.sequence, expected.sequence);
    EXPECT_EQ(first.time, expected.time);
    EXPECT_TRUE(first.pixels == expected.pixels);
    // The status names a picture once it has been handed over, a moment
    // after the recorder has it: the test waits for that sign.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (run.Status().time < first.time && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(run.Status().phase, runtime::kModelScriptPhase);
    EXPECT_EQ(run.Status().time, expected.time);
  }
  EXPECT_EQ(record.pictures(), 1u) << "paused: the picture stood until the run was let go";
  EXPECT_EQ(record.text(), "") << "neither the start text (caught up) nor the exit text (let go)";
}

TEST_F(Runs, RunningOnToATimeAheadHoldsThePicturesBackUntilThere) {
  MachineRun run(host, std::nullopt, false);
  const Shown first = record.WaitForPicture(1);
  const size_t before = record.pictures();
  const platform::MachineTime target = first.time + 10 * kSecond;
  run.RunOnTo({target, 0});
  const std::vector<Shown> since = record.WaitForTime(target, before);
  size_t early = 0;
  for (const Shown& shown : since) early += shown.time < target ? 1 : 0;
  EXPECT_LE(early, 1u) << "at most the one already on its way";
  EXPECT_LT(since.back().time - target, kSecond / 60) << "the first picture at or after the target";
  run.Quit();
  record.WaitForFinish();
  EXPECT_EQ(run.Join(), 0);
}

TEST_F(Runs, QuittingGoesThroughTheIntrosShutdownWithItsExitText) {
  MachineRun run(host, std::nullopt, false);
  record.WaitForPicture(1);
  run.SetPaused(true);
  run.Quit();  // while paused: the shutdown path does not wait for a resume
  record.WaitForFinish();
  EXPECT_TRUE(run.Finished());
  EXPECT_EQ(run.Join(), 0);
  EXPECT_NE(record.text().find("Run for your life..."), std::string::npos);
  EXPECT_NE(record.text().find("Thanks for watching"), std::string::npos);
}

TEST_F(Runs, AJumpPastTheEndEndsThePresentationAndItsExitTextIsPrinted) {
  options.escAtSeconds = 1.0;  // a short presentation
  MachineRun run(host, JumpTarget{1000 * kSecond, 0}, false);
  record.WaitForFinish();
  EXPECT_EQ(run.Join(), 0);
  EXPECT_EQ(record.text().find("Run for your life..."), std::string::npos) << "caught up: the start is skipped";
  EXPECT_NE(record.text().find("Thanks for watching"), std::string::npos);
}

}  // namespace
}  // namespace ironbars::host
