// text_screens OUTDIR: the intro's text screens as the card draws them, for
// looking at the font and the text mode: OUTDIR/start.png (the start text
// with the spinner's last turn, just before the mode set), exit.png (the exit
// text after the presentation), memory.png (the memory failure) and font.png
// (every character in the 16 colours, blinking ones in their shown phase).
// Each is the 720x400 picture, indexed with the text palette; a viewer shows
// it at 4:3.
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "host/png.h"
#include "platform/text_screen.h"
#include "program/intro.h"

namespace {

using namespace ironbars;

// Keeps the text screen as it stood after each character the BIOS wrote.
class Spinner final : public platform::TextConsole {
 public:
  void Write(std::string_view) override {}
  void PutCharAtCursor(char, uint16_t) override {
    if (pc != nullptr) last = pc->CurrentTextScreen();
  }
  void Clear() override {}
  platform::Pc* pc = nullptr;
  std::optional<platform::TextScreen> last;
};

std::string Write(const std::filesystem::path& path, const platform::TextScreen& screen) {
  const platform::TextPicture picture = platform::RenderTextScreen(screen);
  return host::WriteIndexedPng(path, platform::kTextScreenWidth, platform::kTextScreenHeight, picture.pixels,
                               picture.palette);
}

// Runs the intro on the virtual clock; the screen after its end, and the
// last one the spinner left.
platform::TextScreen Run(platform::PcConfig config, std::optional<platform::TextScreen>* spun = nullptr) {
  platform::VirtualClock clock;
  Spinner spinner;
  platform::Pc pc(clock, std::move(config), nullptr, &spinner);
  spinner.pc = &pc;
  platform::SoundCard card;
  pc.AttachSoundCard(card, 0x220);
  program::Intro intro(pc);
  pc.Run([&intro] { intro.Main(); });
  if (spun != nullptr) *spun = spinner.last;
  return pc.CurrentTextScreen();
}

platform::TextScreen FontChart() {
  platform::TextScreen screen;
  for (uint32_t code = 0; code < 256; ++code) {
    // 16 characters a row, every other column, from row 2; the attribute
    // walks through the foregrounds on a few backgrounds.
    const uint32_t row = 2 + code / 16;
    const uint32_t column = 4 + code % 16 * 2;
    const uint32_t at = (row * platform::kTextColumns + column) * 2;
    screen.cells[at] = static_cast<uint8_t>(code);
    screen.cells[at + 1] = platform::kTextBlankAttribute;
  }
  for (uint32_t colour = 0; colour < 16; ++colour) {
    const std::string sample = "Ironbars 0123";
    for (uint32_t i = 0; i < sample.size(); ++i) {
      const uint32_t at = ((2 + colour) * platform::kTextColumns + 40 + i) * 2;
      screen.cells[at] = static_cast<uint8_t>(sample[i]);
      screen.cells[at + 1] = static_cast<uint8_t>(colour == 0 ? 0x70 : colour);
    }
    const uint32_t at = ((2 + colour) * platform::kTextColumns + 56) * 2;
    for (uint32_t i = 0; i < 8; ++i) {
      screen.cells[at + 2 * i] = 0xDB;
      screen.cells[at + 2 * i + 1] = static_cast<uint8_t>(colour);
    }
  }
  const std::string box[] = {"\xDA\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xBF  \xC9\xCD\xCD\xCD\xCB\xCD\xCD\xCD\xBB",
                             "\xB3   \xB3   \xB3  \xBA   \xBA   \xBA",
                             "\xC3\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xB4  \xCC\xCD\xCD\xCD\xCE\xCD\xCD\xCD\xB9",
                             "\xC0\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xD9  \xC8\xCD\xCD\xCD\xCA\xCD\xCD\xCD\xBC"};
  for (uint32_t line = 0; line < 4; ++line) {
    for (uint32_t i = 0; i < box[line].size(); ++i) {
      const uint32_t at = ((20 + line) * platform::kTextColumns + 4 + i) * 2;
      screen.cells[at] = static_cast<uint8_t>(box[line][i]);
      screen.cells[at + 1] = 0x1F;
    }
  }
  return screen;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: text_screens OUTDIR\n";
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::optional<platform::TextScreen> start;
  const platform::TextScreen exit = Run({}, &start);
  platform::PcConfig small;
  small.freeMemoryBytes = 300'000;
  const platform::TextScreen memory = Run(small);
  for (const auto& [name, screen] :
       {std::pair{"start.png", start.value_or(platform::TextScreen{})}, std::pair{"exit.png", exit},
        std::pair{"memory.png", memory}, std::pair{"font.png", FontChart()}}) {
    if (const std::string error = Write(out / name, screen); !error.empty()) {
      std::cerr << "text_screens: " << error << "\n";
      return 1;
    }
  }
  return 0;
}
