// SPDX-License-Identifier: MIT
#include "machine/keyboard.h"

#include <array>
#include <cctype>
#include <cstring>

namespace machine {

namespace {

struct NamedKey {
    std::string_view name;
    KeyCode code;
};

// Scan codes of the PC keyboard for the keys scripts may name.
constexpr std::array kNamedKeys{
    NamedKey{"Up", {0x48, 0}},        NamedKey{"Down", {0x50, 0}},
    NamedKey{"Left", {0x4B, 0}},      NamedKey{"Right", {0x4D, 0}},
    NamedKey{"Enter", {0x1C, 0x0D}},  NamedKey{"Esc", {0x01, 0x1B}},
    NamedKey{"Space", {0x39, 0x20}},  NamedKey{"Backspace", {0x0E, 0x08}},
    NamedKey{"Tab", {0x0F, 0x09}},    NamedKey{"Home", {0x47, 0}},
    NamedKey{"End", {0x4F, 0}},       NamedKey{"PgUp", {0x49, 0}},
    NamedKey{"PgDn", {0x51, 0}},      NamedKey{"Ins", {0x52, 0}},
    NamedKey{"Del", {0x53, 0}},       NamedKey{"F1", {0x3B, 0}},
    NamedKey{"F2", {0x3C, 0}},        NamedKey{"F3", {0x3D, 0}},
    NamedKey{"F4", {0x3E, 0}},        NamedKey{"F5", {0x3F, 0}},
    NamedKey{"F6", {0x40, 0}},        NamedKey{"F7", {0x41, 0}},
    NamedKey{"F8", {0x42, 0}},        NamedKey{"F9", {0x43, 0}},
    NamedKey{"F10", {0x44, 0}},       NamedKey{"Ctrl-C", {0x2E, 0x03}},
};

// Scan codes of the main block by unshifted character.
constexpr std::string_view kRow1 = "1234567890-=";   // scan 0x02..0x0D
constexpr std::string_view kRow1s = "!@#$%^&*()_+";
constexpr std::string_view kRow2 = "qwertyuiop[]";   // 0x10..0x1B
constexpr std::string_view kRow2s = "QWERTYUIOP{}";
constexpr std::string_view kRow3 = "asdfghjkl;'`";   // 0x1E..0x29
constexpr std::string_view kRow3s = "ASDFGHJKL:\"~";
constexpr std::string_view kRow4 = "\\zxcvbnm,./";   // 0x2B..0x35
constexpr std::string_view kRow4s = "|ZXCVBNM<>?";

std::optional<uint8_t> ScanIn(std::string_view plain, std::string_view shifted, uint8_t first, char c) {
    if (auto p = plain.find(c); p != std::string_view::npos) return static_cast<uint8_t>(first + p);
    if (auto p = shifted.find(c); p != std::string_view::npos) return static_cast<uint8_t>(first + p);
    return std::nullopt;
}

}  // namespace

std::optional<KeyCode> KeyForChar(char c) {
    const auto ch = static_cast<uint8_t>(c);
    if (c == ' ') return KeyCode{0x39, 0x20};
    struct Row {
        std::string_view plain, shifted;
        uint8_t first;
    };
    constexpr Row kRows[] = {{kRow1, kRow1s, 0x02}, {kRow2, kRow2s, 0x10}, {kRow3, kRow3s, 0x1E}, {kRow4, kRow4s, 0x2B}};
    for (const Row& r : kRows)
        if (auto scan = ScanIn(r.plain, r.shifted, r.first, c)) return KeyCode{*scan, ch};
    return std::nullopt;
}

std::optional<KeyCode> KeyByName(std::string_view name) {
    for (const auto& k : kNamedKeys)
        if (k.name == name) return k.code;
    if (name.size() == 1) return KeyForChar(name[0]);
    return std::nullopt;
}

bool Keyboard::Push(KeyCode key) {
    event_ = true;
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
