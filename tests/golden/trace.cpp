#include "golden/trace.h"

#include <cinttypes>
#include <cstdio>
#include <span>
#include <vector>

#include "runtime/intro.h"

namespace ironbars::golden {

namespace {

uint64_t Fnv1a64(std::span<const uint8_t> bytes) {
  uint64_t hash = 0xcbf29ce484222325u;
  for (uint8_t b : bytes) hash = (hash ^ b) * 0x100000001b3u;
  return hash;
}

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
    if (!runs_.empty() && runs_.back().pixels == pixels && runs_.back().dac == dac) {
      runs_.back().last = picture.sequence;
      return;
    }
    runs_.push_back({picture.sequence, picture.sequence, picture.time, pixels, dac});
  }
  const std::vector<Shown>& runs() const { return runs_; }

 private:
  std::vector<Shown> runs_;
};

class Text final : public platform::TextConsole {
 public:
  void Write(std::string_view text) override { text_ += text; }
  void PutCharAtCursor(char c, uint16_t count) override { text_ += std::string(count, c) + std::string(count, '\b'); }
  void Clear() override { text_ += '\f'; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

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
  runtime::Intro intro(pc);
  const int code = pc.Run([&intro] { intro.Main(); });

  std::string out =
      "# The whole presentation, offline, default machine. Regenerate on purpose:\n"
      "#   cmake --build build --target regenerate-golden\n";
  out += Line("exit %d\n", code);
  const std::string& printed = text.text();
  out += Line("text %zu bytes fnv1a64 %016" PRIx64 "\n", printed.size(),
              Fnv1a64({reinterpret_cast<const uint8_t*>(printed.data()), printed.size()}));
  const auto& runs = recorder.runs();
  out += Line("pictures %" PRIu64 "\n", runs.empty() ? uint64_t{0} : runs.back().last + 1);
  out += "# first last machine-time pixels-fnv1a64 dac-fnv1a64\n";
  for (const Shown& run : runs) {
    out += Line("%" PRIu64 " %" PRIu64 " %" PRIu64 " %016" PRIx64 " %016" PRIx64 "\n", run.first, run.last, run.time,
                run.pixels, run.dac);
  }
  return out;
}

}  // namespace ironbars::golden
