// SPDX-License-Identifier: MIT
// The keys in what a terminal sends, decoded a byte at a time: UTF-8
// characters, the C0 controls, ESC on its own, Alt as an ESC before a key,
// and the CSI (ESC [ or 0x9B) and SS3 (ESC O or 0x8F) sequences of the
// cursor keys, the editing keys, F1 to F12 and the keypad, as xterm, the
// Linux console, screen and tmux send them, with their modifiers.  Every
// byte sequence has an outcome: a byte either completes a key, goes on with
// the one begun, or ends it unfinished and starts over; a sequence that is no
// key the program takes (the mouse, answers to queries, other encodings) is
// read to its end and gives nothing.  The state is a few fixed fields: a
// sequence of any length is counted, never kept.
#pragma once

#include <cstdint>
#include <vector>

namespace host::term {

// A decoded key: its script name (nullptr: none), or a step of the host's
// volume (Alt - and Alt +, or Alt =), which the program never sees.
struct DecodedKey {
    const char* name = nullptr;
    int volume = 0;
    bool operator==(const DecodedKey&) const = default;
};

class KeyBytes {
public:
    // Takes the next byte; appends the key it completes, if any.  Keys that
    // mean nothing to the PC (Ctrl-Up, Alt-x, F11, characters beyond ASCII)
    // append nothing.
    void Feed(uint8_t byte, std::vector<DecodedKey>& out);
    // The wait for the rest of a sequence is over: ESC waiting on its own is
    // the Esc key, anything else begun is dropped.
    void Expire(std::vector<DecodedKey>& out);
    // Whether a key has begun and not ended: ESC, a sequence, a character.
    bool Partial() const { return state_ != State::Ground; }

    // The longest CSI or SS3 sequence that can be a key; a longer one is
    // read to its end and dropped.
    static constexpr int kLongest = 32;

private:
    enum class State : uint8_t { Ground, Esc, Csi, Ss3, Utf8, Mouse, LinuxFunction };
    // A byte outside any sequence (Ground; with Alt after an ESC).
    void Start(uint8_t byte, std::vector<DecodedKey>& out);
    void Sequence(State state);
    // The sequence's parameter bytes: digits and ';' make numbers, the rest
    // makes it no key.
    void Parameter(uint8_t byte);
    void CsiFinal(uint8_t byte, std::vector<DecodedKey>& out);
    void Ss3Final(uint8_t byte, std::vector<DecodedKey>& out);
    // Ends the key: `name` with the modifiers given (1 + the xterm bits, 0:
    // none given) and the Alt of an ESC before it.
    void Emit(const char* name, bool function, unsigned modifiers, std::vector<DecodedKey>& out);
    void Reset();

    State state_ = State::Ground;
    bool alt_ = false;             // an ESC came before this key
    bool bad_ = false;             // the sequence is no key: read to its end, then dropped
    uint8_t count_ = 0;            // parameters begun (at most 2 are kept)
    uint8_t left_ = 0;             // bytes still to come of a character or a mouse report
    uint8_t length_ = 0;           // bytes of the sequence so far, up to kLongest + 1
    uint16_t params_[2] = {0, 0};  // each at most 9999
};

}  // namespace host::term
