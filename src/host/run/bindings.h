// SPDX-License-Identifier: MIT
// The player's own keys and gamepad buttons: `--bind=ACTION:KEY[,KEY...]`
// (or `bind = ...` in the config file) makes KEY do what ACTION does, on top
// of the keys that do it anyway.  The actions are the keys the game takes
// (the four directions, Enter, Esc, Space, O, J) and the host's own (pause,
// fullscreen, picture, volume).  A key bound to a game action gives that
// action's PC key and no longer its own: the program still sees nothing but
// the keys of a PC keyboard.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/keyboard.h"

namespace host {

enum class Action : uint8_t {
    Up,
    Down,
    Left,
    Right,
    Enter,
    Esc,
    Space,
    O,
    J,
    Pause,
    Fullscreen,
    Picture,
    VolumeDown,
    VolumeUp,
};
inline constexpr size_t kActions = static_cast<size_t>(Action::VolumeUp) + 1;

// The name of an action as a binding spells it: "up", "volume-down".
std::string_view ActionName(Action a);
// The script name of the PC key a game action gives ("Up", "o"), or
// nullptr for the host's own actions.
const char* ActionKey(Action a);

// A gamepad's buttons, in the order of SDL's game controller buttons.
enum class PadButton : uint8_t {
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
};
inline constexpr int kPadButtons = static_cast<int>(PadButton::DpadRight) + 1;

// A key of the host's keyboard (by the PC key at its place, or one of the
// keys the PC has not: F11, F12, Pause), with Alt or without, or a
// gamepad's button.
struct BoundKey {
    bool pad = false;
    uint8_t code = 0;  // a machine::PcKey, kKeyF11 ..., or a PadButton
    bool alt = false;
    bool operator==(const BoundKey&) const = default;
};
inline constexpr uint8_t kKeyF11 = static_cast<uint8_t>(machine::kPcKeys);
inline constexpr uint8_t kKeyF12 = kKeyF11 + 1;
inline constexpr uint8_t kKeyPause = kKeyF11 + 2;

inline BoundKey KeyOf(machine::PcKey k, bool alt = false) { return {false, static_cast<uint8_t>(k), alt}; }
inline BoundKey PadOf(PadButton b) { return {true, static_cast<uint8_t>(b), false}; }

// A key's name in a binding ("A", "Kp8", "PgUp", "Alt-Enter", "Pad-Start"),
// in any letter case; a single character names the key that types it.
std::optional<BoundKey> ParseKeyName(std::string_view name);
std::string KeyName(BoundKey key);
// The key that a terminal's key of this script name ("Up", "a", "!", "F1")
// is pressed on, without Alt.
std::optional<BoundKey> KeyOfScriptName(std::string_view name);

// What the gamepad does without /joy: its cross steers, A and Start are
// Enter, B and Back are Esc.
std::optional<Action> PadDefault(PadButton b);

class Bindings {
public:
    // Adds "ACTION:KEY[,KEY...]".  Answers "" or what is wrong: an unknown
    // action or key, or a key that does something else already (by default
    // or by an earlier binding); then nothing is added.
    std::string Add(std::string_view binding);
    // The action the player bound `key` to.
    std::optional<Action> Find(BoundKey key) const;
    bool Empty() const { return bound_.empty(); }
    bool operator==(const Bindings&) const = default;

private:
    std::vector<std::pair<BoundKey, Action>> bound_;
};

// What a binding's value looks like, for the messages: "ACTION:KEY[,KEY...]
// with ACTION one of up, down, ...".
std::string BindingNeeds();
// Every action's name with a colon after it, blank-separated (for completion).
std::string BindingWords();
// The help's list of the host's keys, one "KEY  what it does" a line.
std::string HostKeysHelp();

}  // namespace host
