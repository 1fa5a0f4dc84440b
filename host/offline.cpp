#include <csignal>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <optional>
#include <vector>

#include "host/clip_window.h"
#include "host/console.h"
#include "host/frame_writer.h"
#include "host/media.h"
#include "host/output_set.h"
#include "host/progress.h"
#include "host/session.h"
#include "host/shown_text.h"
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
  void ScanOutText(const platform::TextScreen& screen) override {
    for (platform::DisplaySink* sink : sinks_) sink->ScanOutText(screen);
  }
  void ScanOutTextAtModeSet(const platform::TextScreen& screen) override {
    for (platform::DisplaySink* sink : sinks_) sink->ScanOutTextAtModeSet(screen);
  }

 private:
  std::vector<platform::DisplaySink*> sinks_;
};

class AudioFanOut final : public platform::AudioSink {
 public:
  void Add(platform::AudioSink* sink) { sinks_.push_back(sink); }
  void Remove(platform::AudioSink* sink) { std::erase(sinks_, sink); }
  bool Empty() const { return sinks_.empty(); }
  void WriteFrames(std::span<const int16_t> interleaved) override {
    for (platform::AudioSink* sink : sinks_) sink->WriteFrames(interleaved);
  }

 private:
  std::vector<platform::AudioSink*> sinks_;
};

// --card-trace: every register write of the card's interrupt handler as a
// line, streamed through a buffer. A run without such writes (no music, no
// card) leaves an empty file.
class CardTraceWriter {
 public:
  CardTraceWriter(ByteSink& sink, platform::Pc& pc) : sink_(sink), pc_(pc) {}
  void Add(const audio::player::CardWrite& write) {
    if (!error_.empty()) return;
    buffer_ += audio::player::FormatCardWrite(write);
    buffer_ += '\n';
    if (buffer_.size() >= kFlushBytes) Flush();
  }
  void Flush() {
    if (!error_.empty() || buffer_.empty()) return;
    if (!sink_.Write(std::span(reinterpret_cast<const uint8_t*>(buffer_.data()), buffer_.size()))) {
      error_ = sink_.error();
      pc_.RequestShutdown();
    }
    buffer_.clear();
  }
  const std::string& error() const { return error_; }

 private:
  static constexpr size_t kFlushBytes = 64 * 1024;
  ByteSink& sink_;
  platform::Pc& pc_;
  std::string buffer_;
  std::string error_;
};

// The video's container: --video-format, else the one the name's extension
// names; a name without an extension is Matroska on a stream (it streams)
// and must say its container as a file. MP4 and MOV on a stream are written
// fragmented, since their muxer cannot go back for the index.
OutputRefusal ChooseVideoContainer(const Options& options, const OutputTarget& target, VideoContainer& container) {
  const bool stream = target.kind == OutputTarget::Kind::kStream;
  if (const auto chosen = options.VideoContainerChosen()) {
    container = *chosen;
  } else if (stream) {
    container = VideoContainer::kMatroska;
  } else {
    return {kExitUsage, "--video cannot tell the container of '" + Shown(*options.videoFile, kShownNameChars) +
                            "': end the name in " + SupportedContainers(".") +
                            ", or name the container with --video-format"};
  }
  return {};
}

int Refused(const OutputRefusal& refusal) {
  std::cerr << "ironbars: " << refusal.message << "\n";
  return refusal.status;
}

}  // namespace

int RunOffline(const Options& options, const MediaModule* media) {
  // First of all, before FFmpeg's encoder threads exist: every thread must
  // inherit the blocked signals. Until the machine can be asked to end, a
  // signal removes what is ours and ends the process.
  TemporaryFiles ours;
  ShutdownSignals signals(ours);

  // Every output checked, then every one opened, before any work; a
  // failure here leaves everything as it was.
  OutputSet outputs(ours);
  std::optional<size_t> framesOut, videoOut, wavOut, traceOut;
  if (options.framesDir) {
    framesOut = outputs.Add({.option = "--frames",
                             .name = *options.framesDir,
                             .shape = OutputShape::kDirectory,
                             .what = "frame directory",
                             .lock = true,
                             .owns = FrameWriter::IsFrameName});
  }
  if (options.videoFile) videoOut = outputs.Add({.option = "--video", .name = *options.videoFile});
  if (options.wavFile) wavOut = outputs.Add({.option = "--wav", .name = *options.wavFile});
  if (options.cardTraceFile) traceOut = outputs.Add({.option = "--card-trace", .name = *options.cardTraceFile});
  if (const OutputRefusal refusal = outputs.Check()) return Refused(refusal);
  VideoContainer container = VideoContainer::kMatroska;
  if (videoOut) {
    if (const OutputRefusal refusal = ChooseVideoContainer(options, outputs.target(*videoOut), container)) {
      return Refused(refusal);
    }
  }
  if (const OutputRefusal refusal = outputs.Open()) return Refused(refusal);
  const auto openFailed = [&outputs](const std::string& error) {
    outputs.GiveUp();
    return OutputFailed(error);
  };
  // A header the sink could not take because its reader is already gone
  // ends the run as a reader gone later does: 141, nothing to say.
  const auto headerFailed = [&](OutputSink& sink, const std::string& error) {
    if (!sink.ReaderWentAway()) return openFailed(error);
    outputs.GiveUp();
    return 128 + SIGPIPE;
  };

  const platform::PcConfig config = MachineConfig(options);
  // --video before anything runs: a missing encoder is told at once.
  ModuleVideo video(media);
  if (videoOut) {
    VideoSettings settings{options.videoWidth,
                           options.videoHeight,
                           options.videoNative,
                           config.display,
                           options.videoChroma.value_or(VideoChroma::k420),
                           options.videoQuality.value_or(VideoQuality::kHigh),
                           *options.videoFile};
    OutputSink& sink = outputs.sink(*videoOut);
    // A file of ours being written can be read back (MP4's faststart); a
    // stream, or a file standard output was redirected to, not.
    const bool readable = outputs.target(*videoOut).kind != OutputTarget::Kind::kStream;
    if (const std::string error = video.Open(sink, container, settings, readable ? &sink : nullptr); !error.empty()) {
      return headerFailed(sink, error);
    }
  }
  // ---- end of the video's sink ----
  WavWriter wav;
  if (wavOut && !wav.Open(outputs.sink(*wavOut))) return headerFailed(outputs.sink(*wavOut), wav.error());
  // The earlier run's frames go only with this run's first frame.
  FrameWriter frames;
  if (framesOut) frames.Start(outputs.directory(*framesOut), ours);

  platform::VirtualClock clock;
  // The DOS screen goes to standard output, unless an output is written
  // there: then beside the messages.
  StdoutConsole screen(outputs.WritesInto(STDOUT_FILENO) ? stderr : stdout);
  Progress progress(stderr, ShouldShowProgress(options.quiet, outputs.WritesInto(STDERR_FILENO)),
                    ExpectedRunSeconds(options.escAtSeconds));
  ConsoleBesideProgress console(screen, progress);
  ProgressTap progressTap(progress);
  // Pictures and sound may each go to more than one writer.
  DisplayFanOut pictures;
  if (framesOut) pictures.Add(&frames);
  if (videoOut) pictures.Add(video.pictureSink());
  if (ShouldShowProgress(options.quiet, outputs.WritesInto(STDERR_FILENO))) pictures.Add(&progressTap);
  AudioFanOut sound;
  if (wavOut) sound.Add(&wav);
  if (videoOut) sound.Add(video.soundSink());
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
  program::Intro intro(pc);

  std::optional<CardTraceWriter> trace;
  if (traceOut) {
    trace.emplace(outputs.sink(*traceOut), pc);
    intro.player.SetWriteObserver([&trace](const audio::player::CardWrite& w) {
      if (w.inInterrupt) trace->Add(w);
    });
  }

  // From here a signal asks the machine to end through its shutdown path,
  // and the outputs are finished; a signal before the machine exists is
  // kept for it.
  std::mutex machineLock;
  platform::Pc* machine = nullptr;
  signals.AskWith([&] {
    std::lock_guard lock(machineLock);
    if (machine != nullptr) machine->RequestShutdown();
  });
  {
    std::lock_guard lock(machineLock);
    machine = &pc;
    if (signals.received() != 0) pc.RequestShutdown();
  }
  const int code = pc.Run([&intro] { intro.Main(); });
  // DOS's prompt under the exit text, for the video only: the other outputs
  // show no text screen, so they end with the program (the WAV hears
  // nothing of the hold, and a run without a video spends no time on it).
  // The hold's pictures and sound pass the clip window as the run's did, so
  // --to ends the hold where the window ends, and a run that --to or a
  // signal already ended does not hold at all.
  if (videoOut && options.exitHoldSeconds > 0) {
    if (wavOut) sound.Remove(&wav);
    static_cast<void>(pc.IdleUntil(pc.Now() + platform::ClocksInSeconds(options.exitHoldSeconds)));
  }
  {
    std::lock_guard lock(machineLock);
    machine = nullptr;
  }
  progress.Clear();
  std::fflush(stdout);

  // Each output is completed, or given up when its writer failed; one that
  // fails leaves the others complete.
  OutputOutcome outcome;
  // Nothing is said where an output is written: its bytes stay its own.
  const bool speaks = !options.quiet && !outputs.WritesInto(STDERR_FILENO);
  const auto say = [speaks](const std::string& text) {
    if (speaks) std::cerr << "ironbars: " << text << "\n";
  };
  // Every writer finished before any output is completed: whether the run
  // was cut short (a signal, or a writer that failed and so ended it) tells
  // what an output that recorded nothing means.
  const std::string videoError = videoOut ? video.Finish() : "";
  const std::string wavError = wavOut ? wav.Finish() : "";
  if (trace) trace->Flush();
  const bool cutShort = signals.received() != 0 || !videoError.empty() || !wavError.empty() ||
                        (trace && !trace->error().empty()) || !frames.error().empty();
  // A clip that holds nothing is no recording: no player takes a video
  // without a picture, and an empty WAV or frame directory told as written
  // would pass for one. A run that ran its course had its end before
  // --from: each output that got nothing is refused, a failed output (4),
  // and none is left. A run cut short gives such an output up without a
  // word; its status says why it ended.
  const auto emptyClip = [cutShort](const std::string& option, const char* what) {
    return cutShort
               ? std::string()
               : option + ": no " + what + " falls in the clip (--from is past the end of the run); nothing written";
  };
  // Completes a sink whose writer got `recorded` pictures or frames of sound.
  const auto complete = [&](OutputSink& sink, const std::string& error, uint64_t recorded, const std::string& empty) {
    if (!error.empty() || recorded != 0) return outcome.Complete(sink, error);
    if (empty.empty()) {
      sink.Discard();
      return false;
    }
    return outcome.Complete(sink, empty);
  };
  if (videoOut && complete(outputs.sink(*videoOut), videoError, video.frames(), emptyClip("--video", "picture"))) {
    say(std::to_string(video.frames()) + " video frames (" + std::to_string(video.pictures()) +
        " distinct pictures) in " + Shown(*options.videoFile, kShownNameChars));
  }
  if (wavOut) {
    OutputSink& sink = outputs.sink(*wavOut);
    if (complete(sink, wavError, wav.frames(), emptyClip("--wav", "sound"))) {
      say(DescribeAudioFrames(wav.frames()) + " in " + sink.name());
    }
  }
  if (traceOut) (void)outcome.Complete(outputs.sink(*traceOut), trace->error());
  if (framesOut) {
    // A directory the run made for frames it never wrote goes again; one
    // that was there keeps what it held, the frames of an earlier run too.
    if (frames.written() == 0) outputs.directory(*framesOut).RemoveIfMadeAndEmpty();
    if (!frames.error().empty()) {
      outcome.Fail(frames.error());
    } else if (frames.written() != 0) {
      say(std::to_string(frames.written()) + " frames in " + Shown(*options.framesDir, kShownNameChars));
    } else if (const std::string empty = emptyClip("--frames", "picture"); !empty.empty()) {
      outcome.Fail(empty);
    }
  }
  // The DOS text is no recording and never cuts the run short, but text
  // that standard output could not take is lost all the same.
  if (!outputs.WritesInto(STDOUT_FILENO)) {
    if (const std::string failure = TextFailure(screen.failure()); !failure.empty()) outcome.Fail(failure);
  }
  return outcome.Status(code, signals.received());
}

}  // namespace ironbars::host
