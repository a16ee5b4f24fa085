// SPDX-License-Identifier: MIT
#include "machine/keyboard.h"

#include <iterator>
#include <unordered_map>

namespace machine {

namespace {

// The PC keyboard (scan code set 1), key by key in the order of the scan
// codes; the keys of the extended block (E0-prefixed on the enhanced
// keyboard) follow.
constexpr KeyPlace kPcKeyboard[] = {
    {PcKey::Esc, 0x01, KeyBlock::Main, "Esc", "Esc"},
    {PcKey::Digit1, 0x02, KeyBlock::Main, "1", "!"},
    {PcKey::Digit2, 0x03, KeyBlock::Main, "2", "@"},
    {PcKey::Digit3, 0x04, KeyBlock::Main, "3", "#"},
    {PcKey::Digit4, 0x05, KeyBlock::Main, "4", "$"},
    {PcKey::Digit5, 0x06, KeyBlock::Main, "5", "%"},
    {PcKey::Digit6, 0x07, KeyBlock::Main, "6", "^"},
    {PcKey::Digit7, 0x08, KeyBlock::Main, "7", "&"},
    {PcKey::Digit8, 0x09, KeyBlock::Main, "8", "*"},
    {PcKey::Digit9, 0x0A, KeyBlock::Main, "9", "("},
    {PcKey::Digit0, 0x0B, KeyBlock::Main, "0", ")"},
    {PcKey::Minus, 0x0C, KeyBlock::Main, "-", "_"},
    {PcKey::Equals, 0x0D, KeyBlock::Main, "=", "+"},
    {PcKey::Backspace, 0x0E, KeyBlock::Main, "Backspace", "Backspace"},
    {PcKey::Tab, 0x0F, KeyBlock::Main, "Tab", nullptr},  // Shift-Tab has no character
    {PcKey::Q, 0x10, KeyBlock::Main, "q", "Q"},
    {PcKey::W, 0x11, KeyBlock::Main, "w", "W"},
    {PcKey::E, 0x12, KeyBlock::Main, "e", "E"},
    {PcKey::R, 0x13, KeyBlock::Main, "r", "R"},
    {PcKey::T, 0x14, KeyBlock::Main, "t", "T"},
    {PcKey::Y, 0x15, KeyBlock::Main, "y", "Y"},
    {PcKey::U, 0x16, KeyBlock::Main, "u", "U"},
    {PcKey::I, 0x17, KeyBlock::Main, "i", "I"},
    {PcKey::O, 0x18, KeyBlock::Main, "o", "O"},
    {PcKey::P, 0x19, KeyBlock::Main, "p", "P"},
    {PcKey::LeftBracket, 0x1A, KeyBlock::Main, "[", "{"},
    {PcKey::RightBracket, 0x1B, KeyBlock::Main, "]", "}"},
    {PcKey::Enter, 0x1C, KeyBlock::Main, "Enter", "Enter"},
    {PcKey::A, 0x1E, KeyBlock::Main, "a", "A"},
    {PcKey::S, 0x1F, KeyBlock::Main, "s", "S"},
    {PcKey::D, 0x20, KeyBlock::Main, "d", "D"},
    {PcKey::F, 0x21, KeyBlock::Main, "f", "F"},
    {PcKey::G, 0x22, KeyBlock::Main, "g", "G"},
    {PcKey::H, 0x23, KeyBlock::Main, "h", "H"},
    {PcKey::J, 0x24, KeyBlock::Main, "j", "J"},
    {PcKey::K, 0x25, KeyBlock::Main, "k", "K"},
    {PcKey::L, 0x26, KeyBlock::Main, "l", "L"},
    {PcKey::Semicolon, 0x27, KeyBlock::Main, ";", ":"},
    {PcKey::Apostrophe, 0x28, KeyBlock::Main, "'", "\""},
    {PcKey::Grave, 0x29, KeyBlock::Main, "`", "~"},
    {PcKey::Backslash, 0x2B, KeyBlock::Main, "\\", "|"},
    {PcKey::Z, 0x2C, KeyBlock::Main, "z", "Z"},
    {PcKey::X, 0x2D, KeyBlock::Main, "x", "X"},
    {PcKey::C, 0x2E, KeyBlock::Main, "c", "C"},
    {PcKey::V, 0x2F, KeyBlock::Main, "v", "V"},
    {PcKey::B, 0x30, KeyBlock::Main, "b", "B"},
    {PcKey::N, 0x31, KeyBlock::Main, "n", "N"},
    {PcKey::M, 0x32, KeyBlock::Main, "m", "M"},
    {PcKey::Comma, 0x33, KeyBlock::Main, ",", "<"},
    {PcKey::Period, 0x34, KeyBlock::Main, ".", ">"},
    {PcKey::Slash, 0x35, KeyBlock::Main, "/", "?"},
    {PcKey::KpMultiply, 0x37, KeyBlock::Keypad, "*", "*"},
    {PcKey::Space, 0x39, KeyBlock::Main, "Space", "Space"},
    {PcKey::F1, 0x3B, KeyBlock::Main, "F1", nullptr},  // Shift-F1 ... are keys of their own
    {PcKey::F2, 0x3C, KeyBlock::Main, "F2", nullptr},
    {PcKey::F3, 0x3D, KeyBlock::Main, "F3", nullptr},
    {PcKey::F4, 0x3E, KeyBlock::Main, "F4", nullptr},
    {PcKey::F5, 0x3F, KeyBlock::Main, "F5", nullptr},
    {PcKey::F6, 0x40, KeyBlock::Main, "F6", nullptr},
    {PcKey::F7, 0x41, KeyBlock::Main, "F7", nullptr},
    {PcKey::F8, 0x42, KeyBlock::Main, "F8", nullptr},
    {PcKey::F9, 0x43, KeyBlock::Main, "F9", nullptr},
    {PcKey::F10, 0x44, KeyBlock::Main, "F10", nullptr},
    {PcKey::Kp7, 0x47, KeyBlock::Keypad, "Home", "7"},
    {PcKey::Kp8, 0x48, KeyBlock::Keypad, "Up", "8"},
    {PcKey::Kp9, 0x49, KeyBlock::Keypad, "PgUp", "9"},
    {PcKey::KpMinus, 0x4A, KeyBlock::Keypad, "-", "-"},
    {PcKey::Kp4, 0x4B, KeyBlock::Keypad, "Left", "4"},
    {PcKey::Kp5, 0x4C, KeyBlock::Keypad, nullptr, "5"},
    {PcKey::Kp6, 0x4D, KeyBlock::Keypad, "Right", "6"},
    {PcKey::KpPlus, 0x4E, KeyBlock::Keypad, "+", "+"},
    {PcKey::Kp1, 0x4F, KeyBlock::Keypad, "End", "1"},
    {PcKey::Kp2, 0x50, KeyBlock::Keypad, "Down", "2"},
    {PcKey::Kp3, 0x51, KeyBlock::Keypad, "PgDn", "3"},
    {PcKey::Kp0, 0x52, KeyBlock::Keypad, "Ins", "0"},
    {PcKey::KpPeriod, 0x53, KeyBlock::Keypad, "Del", "."},
    {PcKey::NonUsBackslash, 0x56, KeyBlock::Main, "\\", "|"},  // the key beside the left Shift
    // The grey keys give what the keypad gives without Num Lock.
    {PcKey::KpEnter, 0x1C, KeyBlock::Extended, "Enter", "Enter"},
    {PcKey::KpDivide, 0x35, KeyBlock::Extended, "/", "/"},
    {PcKey::Home, 0x47, KeyBlock::Extended, "Home", "Home"},
    {PcKey::Up, 0x48, KeyBlock::Extended, "Up", "Up"},
    {PcKey::PageUp, 0x49, KeyBlock::Extended, "PgUp", "PgUp"},
    {PcKey::Left, 0x4B, KeyBlock::Extended, "Left", "Left"},
    {PcKey::Right, 0x4D, KeyBlock::Extended, "Right", "Right"},
    {PcKey::End, 0x4F, KeyBlock::Extended, "End", "End"},
    {PcKey::Down, 0x50, KeyBlock::Extended, "Down", "Down"},
    {PcKey::PageDown, 0x51, KeyBlock::Extended, "PgDn", "PgDn"},
    {PcKey::Insert, 0x52, KeyBlock::Extended, "Ins", "Ins"},
    {PcKey::Delete, 0x53, KeyBlock::Extended, "Del", "Del"},
};

// The characters of the named keys that give one; the others are extended
// keys (character 0).
struct NamedChar {
    std::string_view name;
    uint8_t ch;
};
// KeyByName searches this list after it has found the key's place, so a name needs an entry in
// kPcKeyboard as well; one that is only here is never reached.
constexpr NamedChar kNamedChars[] = {
    {"Enter", 0x0D}, {"Esc", 0x1B}, {"Space", 0x20}, {"Backspace", 0x08}, {"Tab", 0x09}};

// The first place, in the order of the scan codes, that gives `name`: a
// script names a key on every line.
const KeyPlace* PlaceGiving(std::string_view name) {
    // Built once, on the first call. The views and pointers it holds stay valid because they refer
    // to string literals and to the constant table, both of which last as long as the program.
    static const std::unordered_map<std::string_view, const KeyPlace*> places = [] {
        std::unordered_map<std::string_view, const KeyPlace*> m;
        // A label can occur more than once, and emplace leaves an existing entry alone, so table
        // order decides: "*" gives the shifted 8 key (0x09) rather than the keypad's 0x37, and "7"
        // gives the digit row's 0x08 rather than keypad 0x47. Reordering the table would change
        // these scan codes.
        for (const KeyPlace& p : kPcKeyboard)
            for (const char* n : {p.plain, p.shifted})
                if (n) m.emplace(n, &p);  // the first place keeps the name
        return m;
    }();
    const auto it = places.find(name);
    return it == places.end() ? nullptr : it->second;
}

}  // namespace

// Every key of the table at its own index.
constexpr bool InKeyOrder() {
    // Checks the position of each entry and then the total, so that a key missing at the end is
    // caught as well as one out of place. It runs at compile time, through the assertion below.
    for (std::size_t i = 0; i < std::size(kPcKeyboard); ++i)
        if (static_cast<std::size_t>(kPcKeyboard[i].key) != i) return false;
    return std::size(kPcKeyboard) == kPcKeys;
}
static_assert(InKeyOrder(), "kPcKeyboard lists the keys in the order of PcKey");

// Indexes the table directly, which is right only because the assertion above ties the table's
// order to PcKey. There is no range check: the key must be one of the table's, not the count
// kPcKeys.
const KeyPlace& PlaceOf(PcKey key) { return kPcKeyboard[static_cast<std::size_t>(key)]; }

// Gives the key press that types `c`, shifted or not: 'a' and 'A' both give scan code 0x1E, with
// characters 0x61 and 0x41. The Shift key itself is not part of the answer.
std::optional<KeyCode> KeyForChar(char c) {
    // The table labels this key "Space", so a lookup of the one-character string would find
    // nothing.
    if (c == ' ') return KeyCode{0x39, 0x20};
    // Leaves only printable ASCII. Bytes from 0x80 up are refused whether char is signed (they are
    // negative, below the space) or unsigned (they are above '~').
    if (c <= ' ' || c > '~') return std::nullopt;
    // The view refers to the parameter itself, which is enough for a lookup: the map stores only
    // views of the table's labels.
    const KeyPlace* place = PlaceGiving(std::string_view(&c, 1));
    if (!place) return std::nullopt;
    return KeyCode{place->scan, static_cast<uint8_t>(c)};
}

// Takes a single character or a label of the table, matched with regard to case: "Tab" gives
// {0x0F, 0x09} and "F1" gives {0x3B, 0}. An empty or unknown name gives nullopt.
std::optional<KeyCode> KeyByName(std::string_view name) {
    // The scan code of the C key with character 3, the value Dos::BreakPending looks for at the
    // head of the buffer. No label in the table has this name, so it must be handled before the
    // lookup.
    if (name == "Ctrl-C") return KeyCode{0x2E, 0x03};
    if (name.size() == 1) return KeyForChar(name[0]);
    // Every other name is that of a key that gives no printable character.
    const KeyPlace* place = PlaceGiving(name);
    if (!place) return std::nullopt;
    for (const NamedChar& n : kNamedChars)
        if (n.name == name) return KeyCode{place->scan, n.ch};
    return KeyCode{place->scan, 0};
}

// Returns false only when the buffer is full and the key is dropped. event_ is set in every case,
// even for a key that is dropped or that merely ends a pause.
bool Keyboard::Push(KeyCode key) {
    event_ = true;
    // The key that ends a pause is used up by doing so: it never enters the buffer, yet counts as
    // accepted.
    if (paused_) {
        paused_ = false;
        return true;
    }
    // The ring has one slot more than it holds keys. If that slot were filled too, tail_ would
    // meet head_ and a full buffer would look like an empty one. With head_ at 0 and tail_ at
    // kEntries, next wraps to 0 and the key is refused.
    const int next = (tail_ + 1) % (kEntries + 1);
    if (next == head_) return false;
    buffer_[tail_] = key;
    tail_ = next;
    return true;
}

// On an empty buffer this returns whatever the slot at head_ last held and moves nothing, so a
// caller that needs a real key must test Empty() first, as Dos::BreakPending does.
KeyCode Keyboard::Pop() {
    const KeyCode k = buffer_[head_];
    if (!Empty()) head_ = (head_ + 1) % (kEntries + 1);
    return k;
}

void Keyboard::Break() {
    // Must come before the Push below, which would otherwise spend the zero entry on ending the
    // pause instead of storing it.
    paused_ = false;
    break_ = true;
    // Puts an entry with neither scan code nor character in the buffer, which Dos::BreakPending
    // removes if it is at the head when it takes the break. The result is ignored because break_
    // records the break even when the buffer is full.
    Push(KeyCode{0, 0});
}

}  // namespace machine
