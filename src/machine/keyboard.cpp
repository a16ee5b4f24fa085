// SPDX-License-Identifier: MIT
#include "machine/keyboard.h"

namespace machine {

namespace {

// The PC keyboard (scan code set 1), key by key in the order of the scan
// codes; the keys of the extended block (E0-prefixed on the enhanced
// keyboard) follow.
constexpr KeyPlace kPcKeyboard[] = {
    {0x01, KeyBlock::Main, "Esc", "Esc"},
    {0x02, KeyBlock::Main, "1", "!"},
    {0x03, KeyBlock::Main, "2", "@"},
    {0x04, KeyBlock::Main, "3", "#"},
    {0x05, KeyBlock::Main, "4", "$"},
    {0x06, KeyBlock::Main, "5", "%"},
    {0x07, KeyBlock::Main, "6", "^"},
    {0x08, KeyBlock::Main, "7", "&"},
    {0x09, KeyBlock::Main, "8", "*"},
    {0x0A, KeyBlock::Main, "9", "("},
    {0x0B, KeyBlock::Main, "0", ")"},
    {0x0C, KeyBlock::Main, "-", "_"},
    {0x0D, KeyBlock::Main, "=", "+"},
    {0x0E, KeyBlock::Main, "Backspace", "Backspace"},
    {0x0F, KeyBlock::Main, "Tab", nullptr},  // Shift-Tab has no character
    {0x10, KeyBlock::Main, "q", "Q"},
    {0x11, KeyBlock::Main, "w", "W"},
    {0x12, KeyBlock::Main, "e", "E"},
    {0x13, KeyBlock::Main, "r", "R"},
    {0x14, KeyBlock::Main, "t", "T"},
    {0x15, KeyBlock::Main, "y", "Y"},
    {0x16, KeyBlock::Main, "u", "U"},
    {0x17, KeyBlock::Main, "i", "I"},
    {0x18, KeyBlock::Main, "o", "O"},
    {0x19, KeyBlock::Main, "p", "P"},
    {0x1A, KeyBlock::Main, "[", "{"},
    {0x1B, KeyBlock::Main, "]", "}"},
    {0x1C, KeyBlock::Main, "Enter", "Enter"},
    {0x1E, KeyBlock::Main, "a", "A"},
    {0x1F, KeyBlock::Main, "s", "S"},
    {0x20, KeyBlock::Main, "d", "D"},
    {0x21, KeyBlock::Main, "f", "F"},
    {0x22, KeyBlock::Main, "g", "G"},
    {0x23, KeyBlock::Main, "h", "H"},
    {0x24, KeyBlock::Main, "j", "J"},
    {0x25, KeyBlock::Main, "k", "K"},
    {0x26, KeyBlock::Main, "l", "L"},
    {0x27, KeyBlock::Main, ";", ":"},
    {0x28, KeyBlock::Main, "'", "\""},
    {0x29, KeyBlock::Main, "`", "~"},
    {0x2B, KeyBlock::Main, "\\", "|"},
    {0x2C, KeyBlock::Main, "z", "Z"},
    {0x2D, KeyBlock::Main, "x", "X"},
    {0x2E, KeyBlock::Main, "c", "C"},
    {0x2F, KeyBlock::Main, "v", "V"},
    {0x30, KeyBlock::Main, "b", "B"},
    {0x31, KeyBlock::Main, "n", "N"},
    {0x32, KeyBlock::Main, "m", "M"},
    {0x33, KeyBlock::Main, ",", "<"},
    {0x34, KeyBlock::Main, ".", ">"},
    {0x35, KeyBlock::Main, "/", "?"},
    {0x37, KeyBlock::Keypad, "*", "*"},
    {0x39, KeyBlock::Main, "Space", "Space"},
    {0x3B, KeyBlock::Main, "F1", nullptr},  // Shift-F1 ... are keys of their own
    {0x3C, KeyBlock::Main, "F2", nullptr},
    {0x3D, KeyBlock::Main, "F3", nullptr},
    {0x3E, KeyBlock::Main, "F4", nullptr},
    {0x3F, KeyBlock::Main, "F5", nullptr},
    {0x40, KeyBlock::Main, "F6", nullptr},
    {0x41, KeyBlock::Main, "F7", nullptr},
    {0x42, KeyBlock::Main, "F8", nullptr},
    {0x43, KeyBlock::Main, "F9", nullptr},
    {0x44, KeyBlock::Main, "F10", nullptr},
    {0x47, KeyBlock::Keypad, "Home", "7"},
    {0x48, KeyBlock::Keypad, "Up", "8"},
    {0x49, KeyBlock::Keypad, "PgUp", "9"},
    {0x4A, KeyBlock::Keypad, "-", "-"},
    {0x4B, KeyBlock::Keypad, "Left", "4"},
    {0x4C, KeyBlock::Keypad, nullptr, "5"},
    {0x4D, KeyBlock::Keypad, "Right", "6"},
    {0x4E, KeyBlock::Keypad, "+", "+"},
    {0x4F, KeyBlock::Keypad, "End", "1"},
    {0x50, KeyBlock::Keypad, "Down", "2"},
    {0x51, KeyBlock::Keypad, "PgDn", "3"},
    {0x52, KeyBlock::Keypad, "Ins", "0"},
    {0x53, KeyBlock::Keypad, "Del", "."},
    {0x56, KeyBlock::Main, "\\", "|"},  // the key beside the left Shift
    // The grey keys give what the keypad gives without Num Lock.
    {0x1C, KeyBlock::Extended, "Enter", "Enter"},
    {0x35, KeyBlock::Extended, "/", "/"},
    {0x47, KeyBlock::Extended, "Home", "Home"},
    {0x48, KeyBlock::Extended, "Up", "Up"},
    {0x49, KeyBlock::Extended, "PgUp", "PgUp"},
    {0x4B, KeyBlock::Extended, "Left", "Left"},
    {0x4D, KeyBlock::Extended, "Right", "Right"},
    {0x4F, KeyBlock::Extended, "End", "End"},
    {0x50, KeyBlock::Extended, "Down", "Down"},
    {0x51, KeyBlock::Extended, "PgDn", "PgDn"},
    {0x52, KeyBlock::Extended, "Ins", "Ins"},
    {0x53, KeyBlock::Extended, "Del", "Del"},
};

// The characters of the named keys that give one; the others are extended
// keys (character 0).
struct NamedChar {
    std::string_view name;
    uint8_t ch;
};
constexpr NamedChar kNamedChars[] = {
    {"Enter", 0x0D}, {"Esc", 0x1B}, {"Space", 0x20}, {"Backspace", 0x08}, {"Tab", 0x09}};

// The first place, in the order of the scan codes, that gives `name`.
const KeyPlace* PlaceGiving(std::string_view name) {
    for (const KeyPlace& p : kPcKeyboard)
        if ((p.plain && p.plain == name) || (p.shifted && p.shifted == name)) return &p;
    return nullptr;
}

}  // namespace

const KeyPlace* PlaceOf(uint8_t scan, KeyBlock block) {
    for (const KeyPlace& p : kPcKeyboard)
        if (p.scan == scan && p.block == block) return &p;
    return nullptr;
}

std::optional<KeyCode> KeyForChar(char c) {
    if (c == ' ') return KeyCode{0x39, 0x20};
    if (c <= ' ' || c > '~') return std::nullopt;
    const KeyPlace* place = PlaceGiving(std::string_view(&c, 1));
    if (!place) return std::nullopt;
    return KeyCode{place->scan, static_cast<uint8_t>(c)};
}

std::optional<KeyCode> KeyByName(std::string_view name) {
    if (name == "Ctrl-C") return KeyCode{0x2E, 0x03};
    if (name.size() == 1) return KeyForChar(name[0]);
    // Every other name is that of a key that gives no printable character.
    const KeyPlace* place = PlaceGiving(name);
    if (!place) return std::nullopt;
    for (const NamedChar& n : kNamedChars)
        if (n.name == name) return KeyCode{place->scan, n.ch};
    return KeyCode{place->scan, 0};
}

bool Keyboard::Push(KeyCode key) {
    event_ = true;
    if (paused_) {
        paused_ = false;
        return true;
    }
    const int next = (tail_ + 1) % (kEntries + 1);
    if (next == head_) return false;
    buffer_[tail_] = key;
    tail_ = next;
    return true;
}

KeyCode Keyboard::Pop() {
    const KeyCode k = buffer_[head_];
    if (!Empty()) head_ = (head_ + 1) % (kEntries + 1);
    return k;
}

void Keyboard::Break() {
    paused_ = false;
    break_ = true;
    Push(KeyCode{0, 0});
}

bool Keyboard::TakeBreak() {
    const bool b = break_;
    break_ = false;
    return b;
}

bool Keyboard::TakeEvent() {
    const bool e = event_;
    event_ = false;
    return e;
}

}  // namespace machine
