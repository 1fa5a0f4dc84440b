#include <cstdio>
#include <iostream>

#include "host/console.h"
#include "host/frame_writer.h"
#include "host/module_export.h"
#include "host/session.h"
#include "host/signals.h"
#include "host/wav_writer.h"
#include "runtime/intro.h"

namespace ironbars::host {

int RunOffline(const Options& options) {
  FrameWriter frames;
  if (options.framesDir) {
    if (const std::string error = frames.Open(*options.framesDir); !error.empty()) {
      std::cerr << "ironbars: " << error << "\n";
      return kExitOutputFailed;
    }
  }
  WavWriter wav;
  if (options.wavFile) {
    if (const std::string error = wav.Open(*options.wavFile); !error.empty()) {
      std::cerr << "ironbars: " << error << "\n";
      return kExitOutputFailed;
    }
  }
  platform::VirtualClock clock;
  StdoutConsole console(stdout);
  platform::Pc pc(clock, MachineConfig(options), options.framesDir ? &frames : nullptr, &console);
  frames.SetMachine(&pc);
  platform::SoundCard card;
  AttachCard(options, pc, card);
  if (options.wavFile) {
    card.SetAudioSink(&wav);
    wav.SetMachine(&pc);
  }
  ScheduleEscape(options, pc);
  runtime::Intro intro(pc);

  // The card trace: written under a temporary name, renamed at the end.
  std::string traceText;
  if (options.cardTraceFile) {
    intro.player.SetWriteObserver([&traceText](const audio::player::CardWrite& w) {
      if (w.inInterrupt) traceText += audio::player::FormatCardWrite(w) + "\n";
    });
  }

  SignalWatcher signals([&pc] { pc.RequestShutdown(); });
  const int code = pc.Run([&intro] { intro.Main(); });
  std::fflush(stdout);
  if (options.wavFile) {
    if (const std::string error = wav.Finish(); !error.empty()) {
      std::cerr << "ironbars: " << error << "\n";
      return kExitOutputFailed;
    }
    std::cerr << "ironbars: " << wav.frames() << " audio frames (" << wav.frames() / platform::kCardSampleRate
              << " s) in " << *options.wavFile << "\n";
  }
  if (options.cardTraceFile) {
    if (const std::string error =
            WriteFileAtomically(*options.cardTraceFile, std::vector<uint8_t>(traceText.begin(), traceText.end()));
        !error.empty()) {
      std::cerr << "ironbars: " << error << "\n";
      return kExitOutputFailed;
    }
  }
  if (!frames.error().empty()) {
    std::cerr << "ironbars: " << frames.error() << "\n";
    return kExitOutputFailed;
  }
  if (options.framesDir) {
    std::cerr << "ironbars: " << frames.written() << " frames in " << *options.framesDir << "\n";
  }
  if (const int signal = signals.received(); signal != 0) return 128 + signal;
  return code;
}

}  // namespace ironbars::host
