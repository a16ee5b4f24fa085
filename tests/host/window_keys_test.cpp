// SPDX-License-Identifier: MIT
// The window's keys: SDL's key presses as the PC keyboard gives them.
#include <gtest/gtest.h>

#include "host/frontend/window_keys.h"

namespace {

using host::window::KeyAction;

// One row of the table: the first three fields are the arguments of PcKeyFor, the other four what
// its result is compared with.
struct Case {
    // The place of the key on the keyboard, which decides the PC scan code whatever the layout:
    // SDL_SCANCODE_Q with SDLK_a expects scan 0x10 but the character 'a'.
    SDL_Scancode scancode;
    SDL_Keycode sym;
    // SDL's modifier bits ORed together, with the lock states among them, so Caps Lock and Num
    // Lock are set per row and not taken from the real keyboard.
    uint16_t mod;
    // Also chooses which of the fields below are checked: all of them for Key, only the name for
    // Break, none for the other actions.
    KeyAction action;
    // nullptr stands only in rows whose action is neither Key nor Break, since the name is not
    // compared there.
    const char* name;
    // The scan code alone does not tell keys apart: keypad 8 expects 0x48 with '8' under Num Lock
    // and 0x48 with 0 as Up, while the 8 of the top row expects 0x09 with '8'.
    uint8_t scan, ch;
};

TEST(WindowKeys, SdlKeysGiveTheirPcScanCodesAndCharacters) {
    // Being constexpr, these keep sums such as KMOD_NUM | kShift constant expressions, which the
    // braces below need to narrow an int to uint16_t.
    constexpr uint16_t kShift = KMOD_LSHIFT, kCtrl = KMOD_LCTRL, kAlt = KMOD_LALT;
    // Each row is checked on its own, so their order only groups them. Shift and a lock cancel
    // each other: Caps Lock with Shift expects 'a' again, and keypad 2 with Shift but no Num Lock
    // expects the digit. Num Lock leaves the separate arrow keys and the letters alone.
    const Case cases[] = {
        {SDL_SCANCODE_A, SDLK_a, 0, KeyAction::Key, "a", 0x1E, 'a'},
        {SDL_SCANCODE_A, SDLK_a, kShift, KeyAction::Key, "A", 0x1E, 'A'},
        {SDL_SCANCODE_A, SDLK_a, KMOD_CAPS, KeyAction::Key, "A", 0x1E, 'A'},
        {SDL_SCANCODE_A, SDLK_a, KMOD_CAPS | KMOD_RSHIFT, KeyAction::Key, "a", 0x1E, 'a'},
        {SDL_SCANCODE_W, SDLK_w, 0, KeyAction::Key, "w", 0x11, 'w'},
        {SDL_SCANCODE_O, SDLK_o, KMOD_NUM, KeyAction::Key, "o", 0x18, 'o'},
        // A French layout: the letter of the layout, the scan code of the place.
        {SDL_SCANCODE_Q, SDLK_a, 0, KeyAction::Key, "a", 0x10, 'a'},
        {SDL_SCANCODE_SEMICOLON, SDLK_m, 0, KeyAction::Key, "m", 0x27, 'm'},
        {SDL_SCANCODE_1, SDLK_1, 0, KeyAction::Key, "1", 0x02, '1'},
        {SDL_SCANCODE_1, SDLK_1, kShift, KeyAction::Key, "!", 0x02, '!'},
        {SDL_SCANCODE_8, SDLK_8, 0, KeyAction::Key, "8", 0x09, '8'},
        {SDL_SCANCODE_SLASH, SDLK_SLASH, 0, KeyAction::Key, "/", 0x35, '/'},
        {SDL_SCANCODE_SLASH, SDLK_SLASH, kShift, KeyAction::Key, "?", 0x35, '?'},
        {SDL_SCANCODE_UP, SDLK_UP, 0, KeyAction::Key, "Up", 0x48, 0},
        {SDL_SCANCODE_UP, SDLK_UP, kShift, KeyAction::Key, "Up", 0x48, 0},
        {SDL_SCANCODE_DOWN, SDLK_DOWN, 0, KeyAction::Key, "Down", 0x50, 0},
        {SDL_SCANCODE_LEFT, SDLK_LEFT, 0, KeyAction::Key, "Left", 0x4B, 0},
        {SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_NUM, KeyAction::Key, "Right", 0x4D, 0},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, 0, KeyAction::Key, "Enter", 0x1C, 0x0D},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, KeyAction::Key, "Enter", 0x1C, 0x0D},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, KeyAction::Key, "Esc", 0x01, 0x1B},
        {SDL_SCANCODE_SPACE, SDLK_SPACE, 0, KeyAction::Key, "Space", 0x39, 0x20},
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, KeyAction::Key, "Backspace", 0x0E, 0x08},
        {SDL_SCANCODE_TAB, SDLK_TAB, 0, KeyAction::Key, "Tab", 0x0F, 0x09},
        {SDL_SCANCODE_F1, SDLK_F1, 0, KeyAction::Key, "F1", 0x3B, 0},
        {SDL_SCANCODE_F10, SDLK_F10, 0, KeyAction::Key, "F10", 0x44, 0},
        {SDL_SCANCODE_HOME, SDLK_HOME, 0, KeyAction::Key, "Home", 0x47, 0},
        {SDL_SCANCODE_END, SDLK_END, 0, KeyAction::Key, "End", 0x4F, 0},
        {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 0, KeyAction::Key, "PgUp", 0x49, 0},
        {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0, KeyAction::Key, "PgDn", 0x51, 0},
        {SDL_SCANCODE_INSERT, SDLK_INSERT, 0, KeyAction::Key, "Ins", 0x52, 0},
        {SDL_SCANCODE_DELETE, SDLK_DELETE, 0, KeyAction::Key, "Del", 0x53, 0},
        // The keypad: digits with Num Lock (Shift turns it round), else the
        // keys printed below them.
        {SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, KeyAction::Key, "8", 0x48, '8'},
        {SDL_SCANCODE_KP_8, SDLK_KP_8, 0, KeyAction::Key, "Up", 0x48, 0},
        {SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM | kShift, KeyAction::Key, "Up", 0x48, 0},
        {SDL_SCANCODE_KP_2, SDLK_KP_2, kShift, KeyAction::Key, "2", 0x50, '2'},
        {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 0, KeyAction::Key, "Del", 0x53, 0},
        {SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, 0, KeyAction::Key, "*", 0x37, '*'},
        {SDL_SCANCODE_KP_5, SDLK_KP_5, 0, KeyAction::None, nullptr, 0, 0},
        // Ctrl-C and Ctrl-Break; other Ctrl and Alt keys mean nothing here.
        {SDL_SCANCODE_C, SDLK_c, kCtrl, KeyAction::Key, "Ctrl-C", 0x2E, 0x03},
        {SDL_SCANCODE_C, SDLK_c, KMOD_RCTRL | kShift, KeyAction::Key, "Ctrl-C", 0x2E, 0x03},
        {SDL_SCANCODE_PAUSE, SDLK_PAUSE, kCtrl, KeyAction::Break, "Ctrl-Break", 0, 0},
        // Pause on its own pauses the whole PC.
        {SDL_SCANCODE_PAUSE, SDLK_PAUSE, 0, KeyAction::Pause, nullptr, 0, 0},
        {SDL_SCANCODE_PAUSE, SDLK_PAUSE, kShift, KeyAction::Pause, nullptr, 0, 0},
        {SDL_SCANCODE_A, SDLK_a, kCtrl, KeyAction::None, nullptr, 0, 0},
        {SDL_SCANCODE_A, SDLK_a, kAlt, KeyAction::None, nullptr, 0, 0},
        {SDL_SCANCODE_TAB, SDLK_TAB, kShift, KeyAction::None, nullptr, 0, 0},
        {SDL_SCANCODE_F1, SDLK_F1, kShift, KeyAction::None, nullptr, 0, 0},
        {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, kShift, KeyAction::None, nullptr, 0, 0},
        // The window's own keys.
        {SDL_SCANCODE_RETURN, SDLK_RETURN, kAlt, KeyAction::Fullscreen, nullptr, 0, 0},
        {SDL_SCANCODE_F11, SDLK_F11, 0, KeyAction::Fullscreen, nullptr, 0, 0},
        {SDL_SCANCODE_F12, SDLK_F12, 0, KeyAction::Snapshot, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        // The checks below do not stop at a failure, so this trace tells which row a message
        // belongs to.
        SCOPED_TRACE(std::string(SDL_GetScancodeName(c.scancode)) + " mod " + std::to_string(c.mod));
        const host::window::PcKey key = host::window::PcKeyFor(c.scancode, c.sym, c.mod);
        EXPECT_EQ(key.action, c.action);
        // Ctrl-Break has a name but no code to compare, so the zeros in its row assert nothing.
        if (c.action == KeyAction::Key || c.action == KeyAction::Break) {
            EXPECT_EQ(key.name, c.name);
        }
        // For the remaining actions only the action counts; whatever name or code comes with them
        // is left open by this test.
        if (c.action == KeyAction::Key) {
            EXPECT_EQ(key.code.scan, c.scan);
            EXPECT_EQ(key.code.ch, c.ch);
        }
    }
}

}  // namespace
