// SPDX-License-Identifier: MIT
// The BIOS keyboard buffer: 16 entries of scan code and character, and the
// Ctrl-Break flag.  Keys arrive from the host; DOS reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <optional>
#include <string_view>

namespace machine {

struct KeyCode {
    uint8_t scan;
    uint8_t ch;  // 0 for an extended key
};

// Where a key sits on the PC keyboard: the main block, the numeric keypad,
// or the extended keys of the enhanced keyboard (the grey cursor block,
// keypad Enter and keypad /).
enum class KeyBlock : uint8_t { Main, Keypad, Extended };

// The keys of the PC keyboard (the US layout), in the order of their scan
// codes; the extended block's follow.  The front ends' key tables name them.
// clang-format off
enum class PcKey : uint8_t {
    Esc, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9, Digit0, Minus, Equals,
    Backspace, Tab, Q, W, E, R, T, Y, U, I, O, P, LeftBracket, RightBracket, Enter, A, S, D, F, G, H, J, K, L,
    Semicolon, Apostrophe, Grave, Backslash, Z, X, C, V, B, N, M, Comma, Period, Slash, KpMultiply, Space, F1,
    F2, F3, F4, F5, F6, F7, F8, F9, F10, Kp7, Kp8, Kp9, KpMinus, Kp4, Kp5, Kp6, KpPlus, Kp1, Kp2, Kp3, Kp0,
    KpPeriod, NonUsBackslash, KpEnter, KpDivide, Home, Up, PageUp, Left, Right, End, Down, PageDown, Insert,
    Delete,
};
// clang-format on
constexpr std::size_t kPcKeys = static_cast<std::size_t>(PcKey::Delete) + 1;

// A key of the PC keyboard: its scan code and the key names it gives without
// and with Shift (on the keypad: without and with Num Lock); nullptr where
// it gives nothing.
struct KeyPlace {
    PcKey key;
    uint8_t scan;
    KeyBlock block;
    const char* plain;
    const char* shifted;
};
const KeyPlace& PlaceOf(PcKey key);

// A key of a host's keyboard, as the host's API names it, and the PC key it
// is.  A front end's key table is a list of these; what the PC key gives,
// its scan code, names and characters, is the PC keyboard's table.
template <typename HostKey>
struct HostKeyPlace {
    HostKey key;
    PcKey pc;
};
// The PC key of `key` in a front end's `table`, or nullptr.
template <typename HostKey, std::size_t N, typename Key>
const KeyPlace* PlaceOf(const HostKeyPlace<HostKey> (&table)[N], const Key& key) {
    for (const HostKeyPlace<HostKey>& k : table)
        if (k.key == key) return &PlaceOf(k.pc);
    return nullptr;
}

// The key a script or a front end names: "Up", "Enter", "F1", "Ctrl-C", a
// single printable character ...  "Ctrl-Break" is not a buffer key; see
// Keyboard::Break.
std::optional<KeyCode> KeyByName(std::string_view name);
// The scan code and character a PC keyboard gives for a printable ASCII
// character (with Shift where the character needs it).
std::optional<KeyCode> KeyForChar(char c);

class Keyboard {
public:
    static constexpr int kEntries = 16;
    // Puts a key into the buffer; a full buffer drops it (the BIOS beeps).
    bool Push(KeyCode key);
    bool Empty() const { return head_ == tail_; }
    KeyCode Peek() const { return buffer_[head_]; }
    KeyCode Pop();
    // Ctrl-Break: the BIOS sets its break flag and puts an empty entry in
    // the buffer.
    void Break();
    bool TakeBreak() { return std::exchange(break_, false); }
    // The Pause key: the BIOS holds the machine until the next key, which
    // ends the pause and goes nowhere.  Ctrl-Break ends it too.
    void Pause() {
        paused_ = true;
        event_ = true;
    }
    bool Paused() const { return paused_; }
    // Whether an input event arrived since the last call (wakes Idle).
    bool TakeEvent() { return std::exchange(event_, false); }
    // Marks an input event that is not a key (the stick moved).
    void Notify() { event_ = true; }

private:
    KeyCode buffer_[kEntries + 1] = {};
    int head_ = 0, tail_ = 0;
    bool break_ = false;
    bool event_ = false;
    bool paused_ = false;
};

}  // namespace machine
