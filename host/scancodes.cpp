/*
 * Translates SDL keys into the bytes a PC keyboard sends in scan code set 1. PressCodes and
 * ReleaseCodes both go through Codes, which looks the key up in kKeys and builds the one or two
 * bytes; they differ only in the release bit they pass. The table is constant and nothing is
 * remembered between calls, so a caller has to ask for the release itself when the key goes up.
 */
#include "host/scancodes.h"

#include <array>
#include <utility>

namespace ironbars::host {

namespace {

// Sent ahead of the code for keys that share their code with another: keypad 7 and Home are both
// 0x47, and only this byte tells them apart.
constexpr uint8_t kExtendedPrefix = 0xE0;

// One key's entry. `code` is the press code with bit 7 clear, since Codes adds that bit for a
// release; `extended` asks for the prefix byte in front.
struct KeyCode {
  SDL_Scancode key;
  uint8_t code;
  bool extended;
};

// Plain keys come first, then the extended ones, each group in order of code. A code may stand
// once in each group, as 0x1C does for Return and keypad Enter, but a key should have one row
// only, because the search stops at its first match. The codes stay below 0x80, which leaves bit 7
// free to mark a release. SDL scancodes name positions on the keyboard, not letters, so the host's
// layout does not change the result. The array's size follows from the list, so a new key needs
// just its row.
constexpr std::array kKeys{
    KeyCode{SDL_SCANCODE_ESCAPE, 0x01, false},
    KeyCode{SDL_SCANCODE_1, 0x02, false},
    KeyCode{SDL_SCANCODE_2, 0x03, false},
    KeyCode{SDL_SCANCODE_3, 0x04, false},
    KeyCode{SDL_SCANCODE_4, 0x05, false},
    KeyCode{SDL_SCANCODE_5, 0x06, false},
    KeyCode{SDL_SCANCODE_6, 0x07, false},
    KeyCode{SDL_SCANCODE_7, 0x08, false},
    KeyCode{SDL_SCANCODE_8, 0x09, false},
    KeyCode{SDL_SCANCODE_9, 0x0A, false},
    KeyCode{SDL_SCANCODE_0, 0x0B, false},
    KeyCode{SDL_SCANCODE_MINUS, 0x0C, false},
    KeyCode{SDL_SCANCODE_EQUALS, 0x0D, false},
    KeyCode{SDL_SCANCODE_BACKSPACE, 0x0E, false},
    KeyCode{SDL_SCANCODE_TAB, 0x0F, false},
    KeyCode{SDL_SCANCODE_Q, 0x10, false},
    KeyCode{SDL_SCANCODE_W, 0x11, false},
    KeyCode{SDL_SCANCODE_E, 0x12, false},
    KeyCode{SDL_SCANCODE_R, 0x13, false},
    KeyCode{SDL_SCANCODE_T, 0x14, false},
    KeyCode{SDL_SCANCODE_Y, 0x15, false},
    KeyCode{SDL_SCANCODE_U, 0x16, false},
    KeyCode{SDL_SCANCODE_I, 0x17, false},
    KeyCode{SDL_SCANCODE_O, 0x18, false},
    KeyCode{SDL_SCANCODE_P, 0x19, false},
    KeyCode{SDL_SCANCODE_LEFTBRACKET, 0x1A, false},
    KeyCode{SDL_SCANCODE_RIGHTBRACKET, 0x1B, false},
    KeyCode{SDL_SCANCODE_RETURN, 0x1C, false},
    KeyCode{SDL_SCANCODE_LCTRL, 0x1D, false},
    KeyCode{SDL_SCANCODE_A, 0x1E, false},
    KeyCode{SDL_SCANCODE_S, 0x1F, false},
    KeyCode{SDL_SCANCODE_D, 0x20, false},
    KeyCode{SDL_SCANCODE_F, 0x21, false},
    KeyCode{SDL_SCANCODE_G, 0x22, false},
    KeyCode{SDL_SCANCODE_H, 0x23, false},
    KeyCode{SDL_SCANCODE_J, 0x24, false},
    KeyCode{SDL_SCANCODE_K, 0x25, false},
    KeyCode{SDL_SCANCODE_L, 0x26, false},
    KeyCode{SDL_SCANCODE_SEMICOLON, 0x27, false},
    KeyCode{SDL_SCANCODE_APOSTROPHE, 0x28, false},
    KeyCode{SDL_SCANCODE_GRAVE, 0x29, false},
    KeyCode{SDL_SCANCODE_LSHIFT, 0x2A, false},
    KeyCode{SDL_SCANCODE_BACKSLASH, 0x2B, false},
    KeyCode{SDL_SCANCODE_Z, 0x2C, false},
    KeyCode{SDL_SCANCODE_X, 0x2D, false},
    KeyCode{SDL_SCANCODE_C, 0x2E, false},
    KeyCode{SDL_SCANCODE_V, 0x2F, false},
    KeyCode{SDL_SCANCODE_B, 0x30, false},
    KeyCode{SDL_SCANCODE_N, 0x31, false},
    KeyCode{SDL_SCANCODE_M, 0x32, false},
    KeyCode{SDL_SCANCODE_COMMA, 0x33, false},
    KeyCode{SDL_SCANCODE_PERIOD, 0x34, false},
    KeyCode{SDL_SCANCODE_SLASH, 0x35, false},
    KeyCode{SDL_SCANCODE_RSHIFT, 0x36, false},
    KeyCode{SDL_SCANCODE_KP_MULTIPLY, 0x37, false},
    KeyCode{SDL_SCANCODE_LALT, 0x38, false},
    KeyCode{SDL_SCANCODE_SPACE, 0x39, false},
    KeyCode{SDL_SCANCODE_CAPSLOCK, 0x3A, false},
    KeyCode{SDL_SCANCODE_F1, 0x3B, false},
    KeyCode{SDL_SCANCODE_F2, 0x3C, false},
    KeyCode{SDL_SCANCODE_F3, 0x3D, false},
    KeyCode{SDL_SCANCODE_F4, 0x3E, false},
    KeyCode{SDL_SCANCODE_F5, 0x3F, false},
    KeyCode{SDL_SCANCODE_F6, 0x40, false},
    KeyCode{SDL_SCANCODE_F7, 0x41, false},
    KeyCode{SDL_SCANCODE_F8, 0x42, false},
    KeyCode{SDL_SCANCODE_F9, 0x43, false},
    KeyCode{SDL_SCANCODE_F10, 0x44, false},
    KeyCode{SDL_SCANCODE_NUMLOCKCLEAR, 0x45, false},
    KeyCode{SDL_SCANCODE_SCROLLLOCK, 0x46, false},
    KeyCode{SDL_SCANCODE_KP_7, 0x47, false},
    KeyCode{SDL_SCANCODE_KP_8, 0x48, false},
    KeyCode{SDL_SCANCODE_KP_9, 0x49, false},
    KeyCode{SDL_SCANCODE_KP_MINUS, 0x4A, false},
    KeyCode{SDL_SCANCODE_KP_4, 0x4B, false},
    KeyCode{SDL_SCANCODE_KP_5, 0x4C, false},
    KeyCode{SDL_SCANCODE_KP_6, 0x4D, false},
    KeyCode{SDL_SCANCODE_KP_PLUS, 0x4E, false},
    KeyCode{SDL_SCANCODE_KP_1, 0x4F, false},
    KeyCode{SDL_SCANCODE_KP_2, 0x50, false},
    KeyCode{SDL_SCANCODE_KP_3, 0x51, false},
    KeyCode{SDL_SCANCODE_KP_0, 0x52, false},
    KeyCode{SDL_SCANCODE_KP_PERIOD, 0x53, false},
    KeyCode{SDL_SCANCODE_F11, 0x57, false},
    KeyCode{SDL_SCANCODE_F12, 0x58, false},
    KeyCode{SDL_SCANCODE_KP_ENTER, 0x1C, true},
    KeyCode{SDL_SCANCODE_RCTRL, 0x1D, true},
    KeyCode{SDL_SCANCODE_KP_DIVIDE, 0x35, true},
    KeyCode{SDL_SCANCODE_RALT, 0x38, true},
    KeyCode{SDL_SCANCODE_HOME, 0x47, true},
    KeyCode{SDL_SCANCODE_UP, 0x48, true},
    KeyCode{SDL_SCANCODE_PAGEUP, 0x49, true},
    KeyCode{SDL_SCANCODE_LEFT, 0x4B, true},
    KeyCode{SDL_SCANCODE_RIGHT, 0x4D, true},
    KeyCode{SDL_SCANCODE_END, 0x4F, true},
    KeyCode{SDL_SCANCODE_DOWN, 0x50, true},
    KeyCode{SDL_SCANCODE_PAGEDOWN, 0x51, true},
    KeyCode{SDL_SCANCODE_INSERT, 0x52, true},
    KeyCode{SDL_SCANCODE_DELETE, 0x53, true},
};

// Searches the table from the top and returns the bytes in the order they are to be sent. Up has
// code 0x48 and is extended, so a press gives E0 48 and a release E0 C8.
std::vector<uint8_t> Codes(SDL_Scancode key, uint8_t releaseBit) {
  for (const KeyCode& k : kKeys) {
    if (k.key != key) continue;
    std::vector<uint8_t> codes;
    // The prefix goes before press and release alike and is the same in both; the release bit
    // applies to the second byte only.
    if (k.extended) codes.push_back(kExtendedPrefix);
    // The OR is computed as int, hence the cast back to a byte. With release bit 0x80, Escape's
    // 0x01 becomes 0x81; with 0x00 it stays as it is.
    codes.push_back(static_cast<uint8_t>(k.code | releaseBit));
    return codes;
  }
  // A key without a row, such as Print Screen or Pause, gives no bytes for either its press or its
  // release, so the two stay matched. Callers must expect an empty result.
  return {};
}

}  // namespace

// A zero bit leaves the table's code unchanged: right Ctrl gives E0 1D.
std::vector<uint8_t> PressCodes(SDL_Scancode key) { return Codes(key, 0x00); }
// Bit 7 marks the release: right Ctrl gives E0 9D, left Ctrl 9D alone.
std::vector<uint8_t> ReleaseCodes(SDL_Scancode key) { return Codes(key, 0x80); }

}  // namespace ironbars::host
