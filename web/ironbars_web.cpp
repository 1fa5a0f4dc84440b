// The browser's host, the C++ half: the machine, the card and a freshly
// loaded intro on a PacedClock, with the page (web/host.js) as display,
// loudspeaker, console and keyboard.
//
// The page has one thread. The intro's main line runs on it until it would
// pass the limit the page set (the audio clock plus a little lead); then the
// clock's yield suspends the whole call stack (emscripten's Asyncify) and
// the page gets its thread back. The next animation frame raises the limit
// and resumes the stack where it stopped. No SharedArrayBuffer, no worker:
// any static server can host the page.
//
// The page reaches the session through the pointer handed to it at start
// (ironbarsAttach) and the exported functions below.

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/module_build.h"
#include "platform/paced_clock.h"
#include "platform/pc.h"
#include "platform/text_screen.h"
#include "program/intro.h"
#include "runtime/frame_clock.h"

// --- the page's side (web/host.js), called from the machine ------------------

// Suspends the machine until the page has raised the limit or asked it to end.
EM_ASYNC_JS(void, ironbarsYield, (), { await Module.ironbarsHost.yield(); });
// The session, and the timeline phases where the model scene and the closing
// scene start (the player's scene jumps land there).
EM_JS(void, ironbarsAttach, (void* session, int modelPhase, int closingPhase),
      { Module.ironbarsHost.attach(session, modelPhase, closingPhase); });
// A graphics picture: 64,000 indices and 768 6-bit DAC bytes; its machine
// time, its sequence number and the timeline's phase; the FNV-1a hashes
// (halves) when the page asked for them. `same`: the bytes are those of the
// picture handed over before it, which the page already holds.
EM_JS(void, ironbarsPicture,
      (const uint8_t* pixels, const uint8_t* dac, double time, double sequence, int phase, int same, uint32_t pixelsHi,
       uint32_t pixelsLo, uint32_t dacHi, uint32_t dacLo),
      { Module.ironbarsHost.picture(pixels, dac, time, sequence, phase, same, pixelsHi, pixelsLo, dacHi, dacLo); });
// A text-mode picture: 720x400 colours 0-15 and their 6-bit palette, and
// the page it was drawn from (80x25 cells of character and attribute); its
// machine time, its number among the text pictures and, when the page asked,
// the hash of its colours. `same` as for a graphics picture: at the DOS
// prompt the picture changes only when the cursor blinks.
EM_JS(void, ironbarsTextPicture,
      (const uint8_t* pixels, const uint8_t* palette, const uint8_t* cells, double time, double number, int same,
       uint32_t pixelsHi, uint32_t pixelsLo),
      { Module.ironbarsHost.textPicture(pixels, palette, cells, time, number, same, pixelsHi, pixelsLo); });
EM_JS(void, ironbarsAudio, (const int16_t* samples, uint32_t frames), { Module.ironbarsHost.audio(samples, frames); });
EM_JS(void, ironbarsAudioSecond, (uint32_t second, uint32_t hashHi, uint32_t hashLo),
      { Module.ironbarsHost.audioSecond(second, hashHi, hashLo); });
EM_JS(void, ironbarsConsole, (const char* text, uint32_t length), { Module.ironbarsHost.console(text, length); });
// The program has returned to DOS at `time`; `hold`: how long the native
// hosts hold the exit text at the prompt by default (clocks).
EM_JS(void, ironbarsEnded, (int code, double time, double hold), { Module.ironbarsHost.ended(code, time, hold); });

namespace ironbars::web {

namespace {

constexpr uint64_t kFnvBasis = 0xcbf29ce484222325u;
constexpr uint64_t kFnvPrime = 0x100000001b3u;

// 64-bit FNV-1a, as the golden trace hashes pictures and sound.
uint64_t Fnv1a64(std::span<const uint8_t> bytes, uint64_t hash = kFnvBasis) {
  for (uint8_t b : bytes) hash = (hash ^ b) * kFnvPrime;
  return hash;
}

uint32_t High(uint64_t v) { return static_cast<uint32_t>(v >> 32); }
uint32_t Low(uint64_t v) { return static_cast<uint32_t>(v); }

// Machine time as a JavaScript number: exact below 2^53 clocks (239 years).
double Number(uint64_t v) { return static_cast<double>(v); }

class PageDisplay final : public platform::DisplaySink {
 public:
  explicit PageDisplay(bool hashes) : hashes_(hashes) {}
  // The intro's timeline, read at each picture for its phase.
  void Watch(const runtime::FrameClockState& timeline) { timeline_ = &timeline; }
  void ScanOut(const platform::Picture& picture) override {
    // Half the intro's pictures repeat the one before: the page keeps what
    // it holds and draws nothing new for them.
    const bool same = lastWasGraphics_ && picture.pixels == lastPixels_ && picture.dac == lastDac_;
    if (!same) {
      lastPixels_ = picture.pixels;
      lastDac_ = picture.dac;
      if (hashes_) {
        pixelsHash_ = Fnv1a64(picture.pixels);
        dacHash_ = Fnv1a64(picture.dac);
      }
    }
    lastWasGraphics_ = true;
    const int phase = timeline_ != nullptr ? timeline_->TimelinePhase : 0;
    ironbarsPicture(picture.pixels.data(), picture.dac.data(), Number(picture.time), Number(picture.sequence), phase,
                    same ? 1 : 0, High(pixelsHash_), Low(pixelsHash_), High(dacHash_), Low(dacHash_));
  }
  // The start text and the spinner, as the text page stood when the intro
  // set mode 13h (machine time stands still while the instruments are
  // synthesized): the page shows it from the start of the run.
  void ScanOutTextAtModeSet(const platform::TextScreen& screen) override { ScanOutText(screen); }
  void ScanOutText(const platform::TextScreen& screen) override {
    const platform::TextPicture& picture = textCache_.Render(screen);
    const bool same = !lastWasGraphics_ && textPictures_ > 0 && !textCache_.Changed();
    if (textCache_.Changed() && hashes_) textHash_ = Fnv1a64(picture.pixels);
    lastWasGraphics_ = false;
    ironbarsTextPicture(picture.pixels.data(), picture.palette.data(), screen.cells.data(), Number(screen.time),
                        Number(textPictures_++), same ? 1 : 0, High(textHash_), Low(textHash_));
  }

 private:
  bool hashes_;
  const runtime::FrameClockState* timeline_ = nullptr;
  bool lastWasGraphics_ = false;
  std::array<uint8_t, platform::kScreenBytes> lastPixels_{};
  platform::Dac lastDac_{};
  uint64_t pixelsHash_ = 0;
  uint64_t dacHash_ = 0;
  platform::TextPictureCache textCache_;
  uint64_t textHash_ = 0;
  uint64_t textPictures_ = 0;  // the start text's and every retrace's since
};

// The card's samples go to the page as they are mixed; under the test
// parameter each second of them is hashed as the golden trace does.
class PageAudio final : public platform::AudioSink {
 public:
  explicit PageAudio(bool hashes) : hashes_(hashes) {}
  void WriteFrames(std::span<const int16_t> interleaved) override {
    ironbarsAudio(interleaved.data(), static_cast<uint32_t>(interleaved.size() / 2));
    if (!hashes_) return;
    for (int16_t sample : interleaved) {
      const auto u = static_cast<uint16_t>(sample);
      const uint8_t bytes[2] = {static_cast<uint8_t>(u & 0xFF), static_cast<uint8_t>(u >> 8)};
      hash_ = Fnv1a64(bytes, hash_);
      if (++samples_ % (2 * platform::kCardSampleRate) == 0) Close();
    }
  }
  // The part second at the end.
  void Close() {
    if (!hashes_ || samples_ == closedAt_) return;
    ironbarsAudioSecond(second_++, High(hash_), Low(hash_));
    hash_ = kFnvBasis;
    closedAt_ = samples_;
  }
  // The run has ended: what the card mixes at DOS's prompt is not hashed.
  void Finish() {
    Close();
    hashes_ = false;
  }

 private:
  bool hashes_;
  uint64_t hash_ = kFnvBasis;
  uint64_t samples_ = 0;
  uint64_t closedAt_ = 0;
  uint32_t second_ = 0;
};

class PageConsole final : public platform::TextConsole {
 public:
  void Write(std::string_view text) override { ironbarsConsole(text.data(), static_cast<uint32_t>(text.size())); }
  void PutCharAtCursor(char, uint16_t) override {}
  void Clear() override {}
};

// One presentation: everything a run owns, on the heap of main's frame.
struct Session {
  Session(const std::string& tail, bool hashes)
      : clock([] { ironbarsYield(); }), display(hashes), audio(hashes), pc(clock, Config(tail), &display, &console) {
    // The card is on the bus before the program is loaded, as on the PC.
    pc.AttachSoundCard(card, 0x220);
    card.SetAudioSink(&audio);
    intro.emplace(pc);
    display.Watch(intro->frameClock.state);
  }

  static platform::PcConfig Config(const std::string& tail) {
    platform::PcConfig config;
    // The tail as DOS stores it: a blank before the first word.
    if (!tail.empty()) config.commandTail = " " + tail.substr(0, platform::Pc::kMaxCommandTail - 1);
    return config;
  }
  platform::PacedClock clock;
  PageDisplay display;
  PageAudio audio;
  PageConsole console;
  platform::SoundCard card;
  platform::Pc pc;
  std::optional<program::Intro> intro;
};

}  // namespace

}  // namespace ironbars::web

extern "C" {

// The page's audio clock has reached `limit` (timer input clocks).
EMSCRIPTEN_KEEPALIVE void ironbars_raise_limit(void* session, double limit) {
  static_cast<ironbars::web::Session*>(session)->clock.RaiseLimit(static_cast<uint64_t>(limit));
}
EMSCRIPTEN_KEEPALIVE void ironbars_post_key(void* session, int scanCode) {
  static_cast<ironbars::web::Session*>(session)->pc.PostKey(static_cast<uint8_t>(scanCode));
}
// Ends the run at the machine's next operation, through the intro's
// shutdown path (the player's quit, play again, a jump, the page left).
EMSCRIPTEN_KEEPALIVE void ironbars_request_shutdown(void* session) {
  static_cast<ironbars::web::Session*>(session)->pc.RequestShutdown();
}
// The song as the module --export-mod writes, in a block the page frees.
EMSCRIPTEN_KEEPALIVE uint8_t* ironbars_build_module(uint32_t* size) {
  const std::vector<uint8_t> bytes = ironbars::host::BuildModule();
  auto* block = static_cast<uint8_t*>(std::malloc(bytes.size()));
  if (block != nullptr) std::copy(bytes.begin(), bytes.end(), block);
  *size = block != nullptr ? static_cast<uint32_t>(bytes.size()) : 0;
  return block;
}
EMSCRIPTEN_KEEPALIVE double ironbars_now(void* session) {
  return static_cast<double>(static_cast<ironbars::web::Session*>(session)->pc.Now());
}
}

// argv: the DOS command tail's words; "--hashes" (first) reports the hashes.
int main(int argc, char** argv) {
  using namespace ironbars;
  bool hashes = false;
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--hashes") {
      hashes = true;
      continue;
    }
    if (!tail.empty()) tail += ' ';
    tail += word;
  }
  // main's frame lives for the whole run: Asyncify keeps it across yields.
  const auto session = std::make_unique<web::Session>(tail, hashes);
  ironbarsAttach(session.get(), runtime::kModelScriptPhase, runtime::kIdlePhase);
  const int code = session->pc.Run([&session] { session->intro->Main(); });
  session->audio.Finish();
  // Ended by the page (the player's quit): DOS's prompt below will not run,
  // so the exit text the shutdown path left on the text page is shown once.
  if (session->pc.ShutdownWasRequested()) {
    session->display.ScanOutText(session->pc.CurrentTextScreen());
  }
  ironbarsEnded(code, web::Number(session->pc.Now()),
                web::Number(platform::ClocksInSeconds(platform::kDefaultExitHoldSeconds)));
  // DOS's prompt under the exit text: the text screen goes on being shown
  // (its cursor blinking) until the page ends the run.
  session->pc.ArmShutdownPoint(false);
  while (session->pc.IdleUntil(session->pc.Now() + platform::kPitInputHz)) {
  }
  return code;
}
