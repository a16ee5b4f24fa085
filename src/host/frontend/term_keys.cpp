// SPDX-License-Identifier: MIT
#include "host/frontend/term_keys.h"

#include <algorithm>
#include <array>

namespace host::term {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kCsi8 = 0x9B;  // CSI as one byte
constexpr uint8_t kSs3 = 0x8F;   // SS3 as one byte

// The printable ASCII characters as names of their own.
constexpr auto kPrintable = [] {
    std::array<std::array<char, 2>, 0x7F - 0x21> t{};
    for (int c = 0x21; c < 0x7F; ++c) t[c - 0x21] = {static_cast<char>(c), 0};
    return t;
}();

// A byte of its own: the C0 controls the PC has keys for, Space, the
// printable characters and DEL (what most terminals send for Backspace, as
// others send ^H).
const char* AsciiName(uint8_t c) {
    switch (c) {
        case 0x03: return "Ctrl-C";
        case 0x08: return "Backspace";
        case 0x09: return "Tab";
        case 0x0D: return "Enter";
        case 0x20: return "Space";
        case 0x7F: return "Backspace";
        default: break;
    }
    return c > 0x20 && c < 0x7F ? kPrintable[c - 0x21].data() : nullptr;
}

// The keys of CSI n ~ by n.
const char* TildeName(unsigned n, bool& function) {
    static constexpr const char* kEditing[] = {nullptr, "Home", "Ins", "Del", "End", "PgUp", "PgDn", "Home", "End"};
    static constexpr const char* kFunction[] = {"F1", "F2", "F3", "F4", "F5", nullptr, "F6", "F7", "F8", "F9", "F10"};
    function = n >= 11;
    if (n < std::size(kEditing)) return kEditing[n];
    if (n >= 11 && n < 11 + std::size(kFunction)) return kFunction[n - 11];
    return nullptr;  // F11, F12 and beyond: no key of the PC's
}

// The final bytes that CSI and SS3 share: cursor keys, Home, End, F1 to F4.
const char* CursorName(uint8_t c, bool& function) {
    function = c >= 'P' && c <= 'S';
    switch (c) {
        case 'A': return "Up";
        case 'B': return "Down";
        case 'C': return "Right";
        case 'D': return "Left";
        case 'F': return "End";
        case 'H': return "Home";
        case 'P': return "F1";
        case 'Q': return "F2";
        case 'R': return "F3";
        case 'S': return "F4";
        default: return nullptr;  // E (the keypad's centre), Z (Shift-Tab) and the rest
    }
}

// The keypad in its application mode (SS3 j to y, X, M).
const char* KeypadName(uint8_t c) {
    static constexpr const char* kKeys[] = {"*", "+", ",", "-", ".", "/", "0", "1",
                                            "2", "3", "4", "5", "6", "7", "8", "9"};
    if (c >= 'j' && c <= 'y') return kKeys[c - 'j'];
    if (c == 'X') return "=";
    if (c == 'M') return "Enter";
    return nullptr;
}

// The xterm modifier parameter as its bits (1 Shift, 2 Alt, 4 Ctrl, 8 Meta):
// the parameter is 1 + the bits; 0 is no modifier given, anything below 1
// given is taken as every modifier.
unsigned ModifierBits(bool given, unsigned parameter) {
    if (!given) return 0;
    return parameter >= 1 ? parameter - 1 : ~0u;
}

}  // namespace

void KeyBytes::Reset() {
    state_ = State::Ground;
    alt_ = bad_ = false;
    count_ = left_ = length_ = 0;
    params_[0] = params_[1] = 0;
}

void KeyBytes::Sequence(State state) {
    state_ = state;
    bad_ = false;
    count_ = length_ = 0;
    params_[0] = params_[1] = 0;
}

void KeyBytes::Emit(const char* name, bool function, unsigned modifiers, std::vector<DecodedKey>& out) {
    // Shift does not change the keys of the PC here; with any other
    // modifier (or Alt by an ESC before it) the key is none of the PC's, and
    // a function key is none with any.
    const bool plain = function ? modifiers == 0 : (modifiers & ~1u) == 0;
    if (name && plain && !alt_) out.push_back({name, 0});
    Reset();
}

void KeyBytes::Start(uint8_t c, std::vector<DecodedKey>& out) {
    if (c == kEsc) {
        state_ = State::Esc;
        return;
    }
    if (c == kCsi8) return Sequence(State::Csi);
    if (c == kSs3) return Sequence(State::Ss3);
    if (c >= 0xC2 && c <= 0xF4) {  // the first byte of a UTF-8 character
        state_ = State::Utf8;
        left_ = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
        return;
    }
    if (c >= 0x80) return Reset();  // no key begins so
    if (alt_) {
        // Alt - and Alt + (or Alt =) are the host's volume keys.
        if (c == '-') out.push_back({nullptr, -1});
        if (c == '+' || c == '=') out.push_back({nullptr, 1});
        return Reset();
    }
    Emit(AsciiName(c), false, 0, out);
}

void KeyBytes::Parameter(uint8_t c) {
    if (c >= '0' && c <= '9') {
        if (count_ == 0) count_ = 1;
        if (count_ <= 2) {
            uint16_t& p = params_[count_ - 1];
            p = static_cast<uint16_t>(std::min(9999, p * 10 + (c - '0')));
        }
        return;
    }
    if (c == ';') {
        if (count_ == 0) count_ = 1;
        if (count_ <= 2) ++count_;
        if (count_ > 2) bad_ = true;  // no key has three
        return;
    }
    bad_ = true;  // an intermediate byte, ':' or a private marker ('<' to '?')
}

void KeyBytes::CsiFinal(uint8_t c, std::vector<DecodedKey>& out) {
    if (bad_) return Reset();
    if (count_ == 0 && c == 'M') {
        // A mouse report: three bytes of its own follow.
        state_ = State::Mouse;
        left_ = 3;
        return;
    }
    if (count_ == 0 && c == '[') {
        state_ = State::LinuxFunction;  // the Linux console's F1 to F5: ESC [ [ A to E
        return;
    }
    const unsigned modifiers = ModifierBits(count_ >= 2, params_[1]);
    bool function = false;
    const char* name = c == '~' ? TildeName(params_[0], function) : CursorName(c, function);
    Emit(name, function, modifiers, out);
}

void KeyBytes::Ss3Final(uint8_t c, std::vector<DecodedKey>& out) {
    if (bad_) return Reset();
    // Some terminals put the modifier alone before the final byte: ESC O 5 A.
    const unsigned modifiers = ModifierBits(count_ >= 1, count_ >= 2 ? params_[1] : params_[0]);
    bool function = false;
    const char* name = CursorName(c, function);
    if (!name) name = KeypadName(c);
    Emit(name, function, modifiers, out);
}

void KeyBytes::Feed(uint8_t c, std::vector<DecodedKey>& out) {
    switch (state_) {
        case State::Ground: return Start(c, out);
        case State::Esc:
            if (c == kEsc) {
                alt_ = true;  // ESC ESC: Alt and what follows the second
                return;
            }
            if (c == '[') return Sequence(State::Csi);
            if (c == 'O') return Sequence(State::Ss3);
            alt_ = true;
            state_ = State::Ground;
            return Start(c, out);
        case State::Csi:
        case State::Ss3:
            if (length_ <= kLongest) ++length_;
            if (length_ > kLongest) bad_ = true;
            if (c >= 0x40 && c <= 0x7E) return state_ == State::Csi ? CsiFinal(c, out) : Ss3Final(c, out);
            if (c >= 0x20 && c <= 0x3F) return Parameter(c);
            // A control, DEL or a byte beyond ASCII: the sequence ends
            // unfinished, and the byte is read anew.
            Reset();
            return Start(c, out);
        case State::Utf8:
            if ((c & 0xC0) == 0x80) {
                if (--left_ == 0) Reset();  // a character beyond ASCII: no key of the PC's
                return;
            }
            Reset();
            return Start(c, out);
        case State::Mouse:
            if (c < 0x20) {
                Reset();
                return Start(c, out);
            }
            if (--left_ == 0) Reset();
            return;
        case State::LinuxFunction:
            if (c >= 'A' && c <= 'E') {
                static constexpr const char* kKeys[] = {"F1", "F2", "F3", "F4", "F5"};
                return Emit(kKeys[c - 'A'], true, 0, out);
            }
            if (c >= 0x40 && c <= 0x7E) return Reset();
            Reset();
            return Start(c, out);
    }
}

void KeyBytes::Expire(std::vector<DecodedKey>& out) {
    if (state_ == State::Esc && !alt_) out.push_back({"Esc", 0});
    Reset();
}

}  // namespace host::term
