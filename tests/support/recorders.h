#pragma once
// Small fakes of the host side for driving a machine in tests.

#include <string>
#include <vector>

#include "platform/pc.h"

namespace ironbars::testing {

// Keeps what the program printed, with a marker for each screen clear.
class RecordingConsole final : public platform::TextConsole {
 public:
  void Write(std::string_view text) override { text_ += text; }
  void PutCharAtCursor(char c, uint16_t count) override { atCursor_ += std::string(count, c); }
  void Clear() override { ++clears_; }
  const std::string& text() const { return text_; }
  const std::string& atCursor() const { return atCursor_; }
  int clears() const { return clears_; }

 private:
  std::string text_;
  std::string atCursor_;
  int clears_ = 0;
};

// Keeps the time and DAC of every picture and the pixels of the last one,
// every text screen and those handed over at a mode set; can run an action at a given picture.
class RecordingDisplay final : public platform::DisplaySink {
 public:
  struct Shown {
    platform::MachineTime time;
    platform::Dac dac;
    uint8_t firstPixel;
  };
  void ScanOut(const platform::Picture& picture) override {
    shown_.push_back({picture.time, picture.dac, picture.pixels[0]});
    if (onPicture_ && picture.sequence == actionAt_) onPicture_();
  }
  void ScanOutText(const platform::TextScreen& screen) override { texts_.push_back(screen); }
  const std::vector<platform::TextScreen>& texts() const { return texts_; }
  void ScanOutTextAtModeSet(const platform::TextScreen& screen) override { atModeSet_.push_back(screen); }
  const std::vector<platform::TextScreen>& atModeSet() const { return atModeSet_; }
  void At(uint64_t sequence, std::function<void()> action) {
    actionAt_ = sequence;
    onPicture_ = std::move(action);
  }
  const std::vector<Shown>& shown() const { return shown_; }

 private:
  std::vector<Shown> shown_;
  std::vector<platform::TextScreen> texts_;
  std::vector<platform::TextScreen> atModeSet_;
  uint64_t actionAt_ = 0;
  std::function<void()> onPicture_;
};

// Keeps the card's output: interleaved left, right.
class RecordingAudio final : public platform::AudioSink {
 public:
  void WriteFrames(std::span<const int16_t> interleaved) override {
    samples.insert(samples.end(), interleaved.begin(), interleaved.end());
  }
  std::vector<int16_t> samples;
};

}  // namespace ironbars::testing
