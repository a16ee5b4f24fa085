// SPDX-License-Identifier: MIT
// What a key pressed in the window gives: a PC key for the BIOS keyboard
// buffer with the scan code of its place on the keyboard and the character
// it types, Ctrl-Break, Pause, or one of the window's own keys.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>

#include "host/run/bindings.h"
#include "machine/keyboard.h"

namespace host::window {

enum class KeyAction { None, Key, Break, Pause, Fullscreen, Snapshot, VolumeDown, VolumeUp };

struct PcKey {
    KeyAction action = KeyAction::None;
    std::string name;  // the key's script name (for --record)
    machine::KeyCode code{};
};

// Letters follow the keyboard layout (`sym`); every other key gives what
// it gives at its place on a US keyboard.  `mod` is SDL's modifier state.
// Alt with minus or plus (the = key or the keypad's) is the volume's.
PcKey PcKeyFor(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod);
// The key as a binding names it (a letter as the layout has it), with Alt
// or without; none with Ctrl or the logo key, whose keys bind nothing.
std::optional<BoundKey> BoundKeyFor(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod);

}  // namespace host::window
