// SPDX-License-Identifier: MIT
// The BIOS keyboard buffer: 16 entries of scan code and character, and the
// Ctrl-Break flag.  Keys arrive from the host; DOS reads them.
#pragma once

#include <cstddef>
#include <cstdint>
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

// A key of the PC keyboard: its scan code and the key names it gives without
// and with Shift (on the keypad: without and with Num Lock); nullptr where
// it gives nothing.
struct KeyPlace {
    uint8_t scan;
    KeyBlock block;
    const char* plain;
    const char* shifted;
};
// The key at scan code `scan` of `block`, or nullptr.
const KeyPlace* PlaceOf(uint8_t scan, KeyBlock block);

// A key of a host's keyboard (as the host's API names it) at its place on
// the PC keyboard.  A front end's key table is a list of these; what the
// place gives, its names and characters, is the PC keyboard's above.
template <typename HostKey>
struct HostKeyPlace {
    HostKey key;
    uint8_t scan;
    KeyBlock block;
};
// The PC key of `key` in a front end's `table`, or nullptr.
template <typename HostKey, std::size_t N, typename Key>
const KeyPlace* PlaceOf(const HostKeyPlace<HostKey> (&table)[N], const Key& key) {
    for (const HostKeyPlace<HostKey>& k : table)
        if (k.key == key) return PlaceOf(k.scan, k.block);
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
    bool TakeBreak();
    // The Pause key: the BIOS holds the machine until the next key, which
    // ends the pause and goes nowhere.  Ctrl-Break ends it too.
    void Pause() {
        paused_ = true;
        event_ = true;
    }
    bool Paused() const { return paused_; }
    // Whether an input event arrived since the last call (wakes Idle).
    bool TakeEvent();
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
