#pragma once
// --from SECONDS and --to SECONDS: the part of the run the recorders get.
// The machine runs from the start as always; the window stands in front of
// the recorders (--video, --wav, --frames) and passes on only the pictures
// shown and the sound played in [from, to) of machine time, with the
// pictures' times moved back by `from`, so that a clip starts with its first
// picture and its sound at its first frame. Once every picture of the window
// has passed, it ends the run through the shutdown path: nothing after it is
// recorded.

#include <cstdint>
#include <optional>
#include <span>

#include "platform/pc.h"
#include "platform/sound_card.h"

namespace ironbars::host {

class ClipWindow final : public platform::DisplaySink, public platform::AudioSink {
 public:
  // `pictures` and `sound` may be null (nothing records them).
  ClipWindow(std::optional<double> fromSeconds, std::optional<double> toSeconds, const platform::DisplayTiming& display,
             platform::DisplaySink* pictures, platform::AudioSink* sound);

  void SetMachine(platform::Pc* pc) { pc_ = pc; }
  void ScanOut(const platform::Picture& picture) override;
  // Text screens within the window pass on shifted too; the start text
  // (handed over at the mode set, at the run's start) only to a clip from 0.
  void ScanOutText(const platform::TextScreen& screen) override;
  void ScanOutTextAtModeSet(const platform::TextScreen& screen) override;
  void WriteFrames(std::span<const int16_t> interleaved) override;

 private:
  // True, and the machine asked to end, for what is shown from `to` on.
  bool EndsPastTheWindow(platform::MachineTime time);

  platform::MachineTime from_;
  platform::MachineTime to_;
  platform::MachineTime period_;  // one display period, which a picture covers up to its time
  uint64_t fromSample_;
  uint64_t toSample_;
  uint64_t samples_ = 0;  // stereo frames heard so far
  uint64_t passed_ = 0;   // pictures passed on
  platform::DisplaySink* pictures_;
  platform::AudioSink* sound_;
  platform::Pc* pc_ = nullptr;
  platform::Picture shifted_;
  platform::TextScreen shiftedText_;
};

}  // namespace ironbars::host
