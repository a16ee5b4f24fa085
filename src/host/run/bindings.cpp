// SPDX-License-Identifier: MIT
#include "host/run/bindings.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "host/run/options.h"

namespace host {

namespace {

using machine::PcKey;

// Indexed by the value of Action, as is kActionKeys, so both must keep the order of the enum.
constexpr std::string_view kActionNames[kActions] = {"up",         "down",    "left",        "right",    "enter",
                                                     "esc",        "space",   "o",           "j",        "pause",
                                                     "fullscreen", "picture", "volume-down", "volume-up"};
constexpr const char* kActionKeys[kActions] = {"Up", "Down", "Left",  "Right", "Enter", "Esc",   "Space",
                                               "o",  "j",    nullptr, nullptr, nullptr, nullptr, nullptr};

// The keys' names, in the order of machine::PcKey, then F11, F12, Pause.
constexpr std::string_view kKeyNames[] = {
    "Esc",
    "1",
    "2",
    "3",
    "4",
    "5",
    "6",
    "7",
    "8",
    "9",
    "0",
    "Minus",
    "Equals",
    "Backspace",
    "Tab",
    "Q",
    "W",
    "E",
    "R",
    "T",
    "Y",
    "U",
    "I",
    "O",
    "P",
    "LeftBracket",
    "RightBracket",
    "Enter",
    "A",
    "S",
    "D",
    "F",
    "G",
    "H",
    "J",
    "K",
    "L",
    "Semicolon",
    "Apostrophe",
    "Grave",
    "Backslash",
    "Z",
    "X",
    "C",
    "V",
    "B",
    "N",
    "M",
    "Comma",
    "Period",
    "Slash",
    "KpMultiply",
    "Space",
    "F1",
    "F2",
    "F3",
    "F4",
    "F5",
    "F6",
    "F7",
    "F8",
    "F9",
    "F10",
    "Kp7",
    "Kp8",
    "Kp9",
    "KpMinus",
    "Kp4",
    "Kp5",
    "Kp6",
    "KpPlus",
    "Kp1",
    "Kp2",
    "Kp3",
    "Kp0",
    "KpPeriod",
    "IntlBackslash",
    "KpEnter",
    "KpDivide",
    "Home",
    "Up",
    "PgUp",
    "Left",
    "Right",
    "End",
    "Down",
    "PgDn",
    "Ins",
    "Del",
    "F11",
    "F12",
    "Pause",
};
// A name's index is the code in BoundKey: the PC keys first, then F11 at kPcKeys, F12 one later
// and Pause two later. The assertion catches a missing name, but not two names in the wrong order.
static_assert(std::size(kKeyNames) == machine::kPcKeys + 3, "a name for every key");

// In the order of PadButton. The cross has the plain names, so DpadUp is written Pad-Up in a
// binding.
constexpr std::string_view kPadNames[kPadButtons] = {
    "A",  "B",    "X",    "Y",    "Back", "Guide", "Start", "LeftStick", "RightStick", "LeftShoulder", "RightShoulder",
    "Up", "Down", "Left", "Right"};

// The sizes are compared first, so std::equal cannot read past the end of b. The casts are there
// because std::tolower must not be given a negative char.
bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The place that types `name` (a key's script name or one character): the
// main block's or the grey keys' before the keypad's.
std::optional<uint8_t> PlaceTyping(std::string_view name) {
    // The first pass skips the keypad and the second takes nothing else, so a keypad key is found
    // only if no other key types the name.
    for (bool keypad : {false, true})
        for (size_t k = 0; k < machine::kPcKeys; ++k) {
            const machine::KeyPlace& p = machine::PlaceOf(static_cast<PcKey>(k));
            if ((p.block == machine::KeyBlock::Keypad) != keypad) continue;
            // A place may lack either name, so each is tested before it is compared. The
            // comparison minds upper and lower case, which is why callers turn a letter to lower
            // case first.
            if ((p.plain && p.plain == name) || (p.shifted && p.shifted == name)) return static_cast<uint8_t>(k);
        }
    return std::nullopt;
}

// The keys that do an action whatever is bound: the game's own keys and the
// host's.  No binding takes one of them for another action.
struct Default {
    BoundKey key;
    Action action;
};
// Alt is part of the key, so Enter and Alt-Enter can stand here with different actions. Only Add
// reads this list: Find knows nothing of it. Gamepad buttons are not in it, so a button with a
// PadDefault can still be bound to another action.
const Default kDefaults[] = {
    {KeyOf(PcKey::Up), Action::Up},
    {KeyOf(PcKey::Down), Action::Down},
    {KeyOf(PcKey::Left), Action::Left},
    {KeyOf(PcKey::Right), Action::Right},
    {KeyOf(PcKey::Enter), Action::Enter},
    {KeyOf(PcKey::Esc), Action::Esc},
    {KeyOf(PcKey::Space), Action::Space},
    {KeyOf(PcKey::O), Action::O},
    {KeyOf(PcKey::J), Action::J},
    {{false, kKeyPause, false}, Action::Pause},
    {{false, kKeyF11, false}, Action::Fullscreen},
    {KeyOf(PcKey::Enter, true), Action::Fullscreen},
    {KeyOf(PcKey::KpEnter, true), Action::Fullscreen},
    {{false, kKeyF12, false}, Action::Picture},
    {KeyOf(PcKey::Minus, true), Action::VolumeDown},
    {KeyOf(PcKey::KpMinus, true), Action::VolumeDown},
    {KeyOf(PcKey::Equals, true), Action::VolumeUp},
    {KeyOf(PcKey::KpPlus, true), Action::VolumeUp},
};

}  // namespace

std::string_view ActionName(Action a) { return kActionNames[static_cast<size_t>(a)]; }
const char* ActionKey(Action a) { return kActionKeys[static_cast<size_t>(a)]; }

std::optional<BoundKey> ParseKeyName(std::string_view name) {
    BoundKey key;
    // The size must be more than 4 so that a name is left after the prefix: "Alt-" alone stays
    // whole and then matches no key. "alt-f4" sets alt and goes on as "f4", which finds F4.
    if (name.size() > 4 && SameText(name.substr(0, 4), "Alt-")) {
        key.alt = true;
        name.remove_prefix(4);
    }
    if (name.size() > 4 && SameText(name.substr(0, 4), "Pad-")) {
        // A gamepad button has no Alt form, so "Alt-Pad-A" is refused here.
        if (key.alt) return std::nullopt;
        for (int b = 0; b < kPadButtons; ++b)
            if (SameText(name.substr(4), kPadNames[b])) return PadOf(static_cast<PadButton>(b));
        return std::nullopt;
    }
    // Names come before typed characters. Every letter and digit is a name in the table, so of the
    // single characters only punctuation gets to the lookup further down.
    for (size_t k = 0; k < std::size(kKeyNames); ++k)
        if (SameText(name, kKeyNames[k])) {
            key.code = static_cast<uint8_t>(k);
            return key;
        }
    // One character: the key that types it.
    if (name.size() == 1 && name[0] > ' ' && name[0] < 0x7F) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
        if (const auto place = PlaceTyping(std::string_view(&c, 1))) {
            key.code = *place;
            return key;
        }
    }
    return std::nullopt;
}

// The code indexes the tables unchecked, so the key must be one that ParseKeyName, KeyOf or PadOf
// could give.
std::string KeyName(BoundKey key) {
    if (key.pad) return "Pad-" + std::string(kPadNames[key.code]);
    return (key.alt ? "Alt-" : "") + std::string(kKeyNames[key.code]);
}

std::optional<BoundKey> KeyOfScriptName(std::string_view name) {
    if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]))) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
        // The view points at the local c, so it has to be used before this block ends. "A" and "a"
        // give the same key, and nothing records that Shift was needed.
        name = std::string_view(&c, 1);
        if (const auto place = PlaceTyping(name)) return BoundKey{false, *place, false};
        return std::nullopt;
    }
    if (const auto place = PlaceTyping(name)) return BoundKey{false, *place, false};
    return std::nullopt;
}

std::optional<Action> PadDefault(PadButton b) {
    switch (b) {
        case PadButton::DpadUp: return Action::Up;
        case PadButton::DpadDown: return Action::Down;
        case PadButton::DpadLeft: return Action::Left;
        case PadButton::DpadRight: return Action::Right;
        case PadButton::A:
        case PadButton::Start: return Action::Enter;
        case PadButton::B:
        case PadButton::Back: return Action::Esc;
        // Buttons such as X and Guide have no default action.
        default: return std::nullopt;
    }
}

std::string Bindings::Add(std::string_view text) {
    const size_t colon = text.find(':');
    // The first colon ends the action's name, so a later one belongs to the keys. "up" and "up:"
    // are both refused here.
    if (colon == std::string_view::npos || colon + 1 == text.size()) return Quote(text) + " is not " + BindingNeeds();
    const std::string_view name = text.substr(0, colon);
    std::optional<Action> action;
    for (size_t a = 0; a < kActions; ++a)
        if (SameText(name, kActionNames[a])) action = static_cast<Action>(a);
    if (!action) return Quote(name) + " is no action (" + BindingNeeds() + ")";
    // The keys are gathered in a copy that replaces bound_ only after the last one has passed.
    // With "pause:P,Nokey" the second word fails, and P is not bound either.
    std::vector<std::pair<BoundKey, Action>> bound = bound_;
    std::string_view keys = text.substr(colon + 1);
    while (true) {
        // Without a comma the word is all that is left. Since commas split the list, the comma key
        // has to be written as Comma, and a trailing comma leaves an empty word, which names no
        // key.
        const size_t comma = keys.find(',');
        const std::string_view word = keys.substr(0, comma);
        const auto key = ParseKeyName(word);
        if (!key)
            return Quote(word) +
                   " names no key (keys are named as A, 1, Minus, F11, Up, PgUp, Kp8, Pause, Alt-X, Pad-Start ...)";
        // Naming a key for the action it has by default is no error: "up:Up" passes and is stored
        // like any other binding.
        for (const Default& d : kDefaults)
            if (d.key == *key && d.action != *action)
                return Quote(KeyName(*key)) + " is the key of " + std::string(ActionName(d.action)) + " already";
        const auto same = std::find_if(bound.begin(), bound.end(), [&](const auto& b) { return b.first == *key; });
        if (same != bound.end() && same->second != *action)
            return Quote(KeyName(*key)) + " is bound to " + std::string(ActionName(same->second)) + " already";
        // A key given twice for one action is stored once, so "up:I,I" adds one pair. As a second
        // action is refused above, each key has at most one entry.
        if (same == bound.end()) bound.emplace_back(*key, *action);
        if (comma == std::string_view::npos) break;
        keys.remove_prefix(comma + 1);
    }
    bound_ = std::move(bound);
    return {};
}

std::optional<Action> Bindings::Find(BoundKey key) const {
    // The whole key has to match, Alt included: a binding of P does not answer for Alt-P.
    for (const auto& [k, a] : bound_)
        if (k == key) return a;
    return std::nullopt;
}

std::string BindingNeeds() {
    std::string actions;
    for (std::string_view a : kActionNames) actions += (actions.empty() ? "" : ", ") + std::string(a);
    return "ACTION:KEY[,KEY...] with ACTION one of " + actions;
}

std::string BindingWords() {
    std::string words;
    // The colon belongs to the word: the bash and zsh completion scripts treat a word that ends in
    // one as unfinished and add no blank after it.
    for (std::string_view a : kActionNames) words += (words.empty() ? "" : " ") + std::string(a) + ":";
    return words;
}

std::string HostKeysHelp() {
    // This text is written by hand, so a change to kDefaults or PadDefault has to be made here
    // too.
    return "  Pause                           pause the whole PC; the next key goes on\n"
           "  Ctrl-Pause, Ctrl-C              stop at once (scores not saved)\n"
           "  Alt-Enter, F11                  the window's fullscreen on or off\n"
           "  F12                             save the picture as a PNG\n"
           "  Alt -, Alt + (or Alt =)         the volume a tenth down or up\n"
           "The window pauses while it has lost the focus (--unfocused). The game\n"
           "never sees these keys. Without /joy a gamepad's cross and left stick\n"
           "steer, A or Start is Enter, B or Back is Esc. --bind gives keys and\n"
           "buttons of your own, e.g. --bind=up:I --bind=pause:P,Pad-Guide.\n";
}

}  // namespace host
