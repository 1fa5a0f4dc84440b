#include <cstdio>
#include <iostream>
#include <mutex>
#include <vector>

#include "host/clip_window.h"
#include "host/console.h"
#include "host/file_byte_sink.h"
#include "host/frame_writer.h"
#include "host/output_file.h"
#include "host/session.h"
#include "host/signals.h"
#include "host/video_writer.h"
#include "host/wav_writer.h"
#include "program/intro.h"

namespace ironbars::host {

namespace {

class DisplayFanOut final : public platform::DisplaySink {
 public:
  void Add(platform::DisplaySink* sink) { sinks_.push_back(sink); }
  bool Empty() const { return sinks_.empty(); }
  void ScanOut(const platform::Picture& picture) override {
    for (platform::DisplaySink* sink : sinks_) sink->ScanOut(picture);
  }

 private:
  std::vector<platform::DisplaySink*> sinks_;
};

class AudioFanOut final : public platform::AudioSink {
 public:
  void Add(platform::AudioSink* sink) { sinks_.push_back(sink); }
  bool Empty() const { return sinks_.empty(); }
  void WriteFrames(std::span<const int16_t> interleaved) override {
    for (platform::AudioSink* sink : sinks_) sink->WriteFrames(interleaved);
  }

 private:
  std::vector<platform::AudioSink*> sinks_;
};

}  // namespace

int RunOffline(const Options& options) {
  // First of all, before FFmpeg's encoder threads exist: every thread must
  // inherit the blocked signals. A signal before the machine exists is kept
  // for it.
  std::mutex machineLock;
  platform::Pc* machine = nullptr;
  SignalWatcher signals([&] {
    std::lock_guard lock(machineLock);
    if (machine != nullptr) machine->RequestShutdown();
  });
  FrameWriter frames;
  if (options.framesDir) {
    if (const std::string error = frames.Open(*options.framesDir); !error.empty()) return OutputFailed(error);
  }
  const platform::PcConfig config = MachineConfig(options);
  // --video before anything runs: a missing encoder or an unwritable file is
  // told at once.
  VideoWriter video;
  // Until the output layer serves the video: a file written as FILE.part.
  FileByteSink videoFile;
  if (options.videoFile) {
    VideoSettings settings{options.videoWidth,
                           options.videoHeight,
                           options.videoNative,
                           config.display,
                           options.videoChroma.value_or(VideoChroma::k420),
                           options.videoQuality.value_or(VideoQuality::kHigh),
                           *options.videoFile};
    if (const std::string error = videoFile.Open(*options.videoFile); !error.empty()) return OutputFailed(error);
    // The parser has made sure that the container is known.
    if (const std::string error = video.Open(videoFile, *options.VideoContainerChosen(), settings, &videoFile);
        !error.empty()) {
      return OutputFailed(error);
    }
  }
  WavWriter wav;
  if (options.wavFile) {
    if (const std::string error = wav.Open(*options.wavFile); !error.empty()) return OutputFailed(error);
  }
  platform::VirtualClock clock;
  StdoutConsole console(stdout);
  // Pictures and sound may each go to more than one writer.
  DisplayFanOut pictures;
  if (options.framesDir) pictures.Add(&frames);
  if (options.videoFile) pictures.Add(&video);
  AudioFanOut sound;
  if (options.wavFile) sound.Add(&wav);
  if (options.videoFile) sound.Add(&video);
  // --from and --to: the recorders hear only their window of the run.
  ClipWindow clip(options.fromSeconds, options.toSeconds, config.display, pictures.Empty() ? nullptr : &pictures,
                  sound.Empty() ? nullptr : &sound);
  // With --to the window watches the pictures even when nothing records
  // them: it ends the run once they are past.
  platform::Pc pc(clock, config, pictures.Empty() && !options.toSeconds ? nullptr : &clip, &console);
  clip.SetMachine(&pc);
  video.SetMachine(&pc);
  frames.SetMachine(&pc);
  platform::SoundCard card;
  AttachCard(options, pc, card);
  if (!sound.Empty()) card.SetAudioSink(&clip);
  wav.SetMachine(&pc);
  ScheduleEscape(options, pc);
  runtime::Intro intro(pc);

  // The card trace: written under a temporary name, renamed at the end.
  std::string traceText;
  if (options.cardTraceFile) {
    intro.player.SetWriteObserver([&traceText](const audio::player::CardWrite& w) {
      if (w.inInterrupt) traceText += audio::player::FormatCardWrite(w) + "\n";
    });
  }

  {
    std::lock_guard lock(machineLock);
    machine = &pc;
    if (signals.received() != 0) pc.RequestShutdown();
  }
  const int code = pc.Run([&intro] { intro.Main(); });
  {
    std::lock_guard lock(machineLock);
    machine = nullptr;
  }
  std::fflush(stdout);
  // A failed output does not cost the others: each is finished, and each
  // failure told in its line.
  int failed = 0;
  if (options.videoFile) {
    std::string error = video.Finish();
    if (error.empty()) error = videoFile.Commit();
    if (!error.empty()) {
      failed = OutputFailed(error);
    } else {
      std::cerr << "ironbars: " << video.frames() << " video frames (" << video.pictures() << " distinct pictures) in "
                << *options.videoFile << "\n";
    }
  }
  if (options.wavFile) {
    if (const std::string error = wav.Finish(); !error.empty()) return OutputFailed(error);
    std::cerr << "ironbars: " << wav.frames() << " audio frames (" << wav.frames() / platform::kCardSampleRate
              << " s) in " << *options.wavFile << "\n";
  }
  if (options.cardTraceFile) {
    if (const std::string error =
            WriteFileAtomically(*options.cardTraceFile, std::vector<uint8_t>(traceText.begin(), traceText.end()));
        !error.empty()) {
      return OutputFailed(error);
    }
  }
  if (!frames.error().empty()) return OutputFailed(frames.error());
  if (options.framesDir) {
    std::cerr << "ironbars: " << frames.written() << " frames in " << *options.framesDir << "\n";
  }
  if (failed != 0) return failed;
  if (const int signal = signals.received(); signal != 0) return 128 + signal;
  return code;
}

}  // namespace ironbars::host
