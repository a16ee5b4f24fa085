// SPDX-License-Identifier: MIT
// The page as a front end of the session: the picture to the canvas, keys
// and the gamepad from the page, console texts to the page's panel, and the
// waits of the program's single thread given back to the browser, so that
// the page never blocks.  The page's sinks and what the page brings to a
// session are here too.
#include "host/web/web_frontend.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/run/bindings.h"
#include "host/run/input.h"
#include "host/web/web_page.h"
#include "host/web/web_scores.h"
#include "host/web/web_sound.h"
#include "machine/keyboard.h"
#include "machine/pc.h"

namespace host::web {

namespace {

// Keys and gamepad changes that came while the program waited.
std::vector<InputEvent> g_events;
// Presses of the Pause key (or of a key bound to pause) since then.
int g_pauses = 0;
// The player's own keys (--bind), while a front end runs.
const Bindings* g_bindings = nullptr;

// The browser's keys that type no character, by their names in
// KeyboardEvent.key, and the PC keys they are; what a PC key gives is the
// machine's (machine/keyboard.h).  The cursor keys are the grey ones: the
// browser's names say already what Num Lock made of the keypad.  Tab (the
// focus) and F5 (a reload) stay the browser's.
constexpr machine::HostKeyPlace<std::string_view> kBrowserKeys[] = {
    {"Escape", machine::PcKey::Esc},
    {"Backspace", machine::PcKey::Backspace},
    {"Enter", machine::PcKey::Enter},
    {" ", machine::PcKey::Space},
    {"F1", machine::PcKey::F1},
    {"F2", machine::PcKey::F2},
    {"F3", machine::PcKey::F3},
    {"F4", machine::PcKey::F4},
    {"F6", machine::PcKey::F6},
    {"F7", machine::PcKey::F7},
    {"F8", machine::PcKey::F8},
    {"F9", machine::PcKey::F9},
    {"F10", machine::PcKey::F10},
    {"Home", machine::PcKey::Home},
    {"ArrowUp", machine::PcKey::Up},
    {"PageUp", machine::PcKey::PageUp},
    {"ArrowLeft", machine::PcKey::Left},
    {"ArrowRight", machine::PcKey::Right},
    {"End", machine::PcKey::End},
    {"ArrowDown", machine::PcKey::Down},
    {"PageDown", machine::PcKey::PageDown},
    {"Insert", machine::PcKey::Insert},
    {"Delete", machine::PcKey::Delete},
};

// The keys that steer by their place on the keyboard (KeyboardEvent.code),
// whatever the layout prints on them: they type the letter a US keyboard
// has there, so that the game's W A S D are under the same fingers on every
// layout.
constexpr std::pair<std::string_view, char> kSteeringPlaces[] = {
    {"KeyW", 'w'}, {"KeyA", 'a'}, {"KeyS", 's'}, {"KeyD", 'd'}};

// The script name of a key the page reports, or nothing for keys that stay
// the browser's.  The steering places give their US letters; every other
// letter and printable character is typed as it comes (the browser has
// applied Shift and the layout); the others by the names of their PC keys.
std::optional<std::string> KeyName(const page::Key& e) {
    const std::string_view key = e.key;
    if (e.ctrl && (key == "Pause" || key == "Cancel")) return "Ctrl-Break";
    if (e.ctrl && (key == "c" || key == "C")) return "Ctrl-C";
    if (e.ctrl || e.alt || e.meta) return std::nullopt;
    for (const auto& [code, letter] : kSteeringPlaces) {
        if (e.code != code) continue;
        // Shift (or Caps Lock) as the layout's letter shows it.
        const bool upper = key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z';
        return std::string(1, upper ? static_cast<char>(letter - 'a' + 'A') : letter);
    }
    if (const machine::KeyPlace* place = machine::PlaceOf(kBrowserKeys, key)) return std::string(place->plain);
    if (key.size() == 1 && key[0] > ' ' && key[0] < 0x7F) return std::string(key);
    return std::nullopt;
}

// The key of a binding that a key pressed on the page is: the keys the PC
// has not (Pause, F11, F12) by their names; with Alt the letters and
// digits by their places, as the layout may type anything with Alt; the
// others by what they type.
std::optional<BoundKey> BoundKeyOf(const page::Key& e) {
    if (e.ctrl || e.meta) return std::nullopt;
    std::optional<BoundKey> key;
    const std::string_view code = e.code;
    if (e.key == "Pause") key = BoundKey{false, kKeyPause, false};
    else if (e.key == "F11") key = BoundKey{false, kKeyF11, false};
    else if (e.key == "F12") key = BoundKey{false, kKeyF12, false};
    else if (e.alt && code.size() == 4 && code.substr(0, 3) == "Key") key = ParseKeyName(code.substr(3));
    else if (e.alt && code.size() == 6 && code.substr(0, 5) == "Digit") key = ParseKeyName(code.substr(5));
    else if (e.alt && code == "NumpadEnter") key = KeyOf(machine::PcKey::KpEnter);
    else if (e.alt && code == "NumpadSubtract") key = KeyOf(machine::PcKey::KpMinus);
    else if (e.alt && code == "NumpadAdd") key = KeyOf(machine::PcKey::KpPlus);
    else if (e.alt && code == "Minus") key = KeyOf(machine::PcKey::Minus);
    else if (e.alt && code == "Equal") key = KeyOf(machine::PcKey::Equals);
    else {
        page::Key plain = e;
        plain.alt = false;
        if (const auto name = KeyName(plain)) key = KeyOfScriptName(*name);
    }
    if (key) key->alt = e.alt;
    return key;
}

// Does what a bound key's action does: its PC key, or the page's pause or
// fullscreen.  The page has no picture file and no volume of its own: keys
// bound to them do nothing here.
void Act(Action a) {
    if (const char* name = ActionKey(a)) {
        if (auto event = ParseEvent(name)) g_events.push_back(*event);
    } else if (a == Action::Pause) {
        ++g_pauses;
    } else if (a == Action::Fullscreen) {
        page::ToggleFullscreen();
    }
}

bool OnKeyDown(const page::Key& e) {
    if (!page::TakesKeys()) return false;
    if (g_bindings && !g_bindings->Empty())
        if (const auto key = BoundKeyOf(e))
            if (const auto action = g_bindings->Find(*key)) {
                if (!e.repeat || ActionKey(*action)) Act(*action);
                page::Wake();
                return true;
            }
    // The Pause key holds the game as the PC's does, until the next key.
    if (e.key == "Pause" && !e.ctrl && !e.alt && !e.meta) {
        if (!e.repeat) ++g_pauses;
        page::Wake();
        return true;
    }
    const auto name = KeyName(e);
    if (!name) return false;
    if (auto event = ParseEvent(*name)) {
        g_events.push_back(*event);
        page::Wake();
    }
    return true;  // the page does not scroll or leave with the game's keys
}

// The first gamepad: its left stick and the standard mapping's cross
// steer (but for a direction of the cross the player bound), its first
// four buttons are the stick's buttons on the game port; every button is
// kept for the keys it gives, its own or the player's.
struct PadState {
    bool connected = false;
    int x = 0, y = 0;
    uint8_t buttons = 0;
    uint32_t pressed = 0;  // bit i: PadButton i is down
    bool operator==(const PadState&) const = default;
};

// The standard mapping's index of each PadButton.
constexpr int kStandardButton[kPadButtons] = {0, 1, 2, 3, 8, 16, 9, 10, 11, 4, 5, 12, 13, 14, 15};

bool Bound(PadButton b) { return g_bindings && g_bindings->Find(PadOf(b)).has_value(); }
// How far a stick goes before it steers as an arrow key.
constexpr int kPadSteer = 500;

PadState SamplePad() {
    PadState s;
    page::Gamepad g;
    if (!page::FirstGamepad(g)) return s;
    s.connected = true;
    auto axis = [](double v) { return static_cast<int>(std::max(-1.0, std::min(1.0, v)) * 1000); };
    if (g.axes > 0) s.x = axis(g.axis[0]);
    if (g.axes > 1) s.y = axis(g.axis[1]);
    for (int b = 0; b < kPadButtons; ++b) {
        const int i = kStandardButton[b];
        if (i < g.buttons && i < static_cast<int>(std::size(g.button)) && g.button[i]) s.pressed |= 1u << b;
    }
    auto cross = [&](PadButton b) { return (s.pressed & 1u << static_cast<int>(b)) && !Bound(b); };
    if (cross(PadButton::DpadUp)) s.y = -1000;
    if (cross(PadButton::DpadDown)) s.y = 1000;
    if (cross(PadButton::DpadLeft)) s.x = -1000;
    if (cross(PadButton::DpadRight)) s.x = 1000;
    for (int b = 0; b < std::min(4, g.buttons); ++b)
        if (g.button[b]) s.buttons |= static_cast<uint8_t>(1 << b);
    return s;
}

// A game's score is in the program's table: the page stores it now, so that
// closing the tab or the browser later loses nothing.
void KeepScores(const TableBytes& table) { page::KeepScores(table.data(), table.size()); }
// The arrow key a stick's position gives, or nothing near the centre (the
// larger of the two deflections wins).
const char* PadArrow(const PadState& s) {
    if (std::max(std::abs(s.x), std::abs(s.y)) < kPadSteer) return nullptr;
    if (std::abs(s.x) >= std::abs(s.y)) return s.x < 0 ? "Left" : "Right";
    return s.y < 0 ? "Up" : "Down";
}

// Whether the program's switches ask for the analogue stick.
bool AsksForStick(const std::string& tail) {
    size_t at = 0;
    while (at < tail.size()) {
        const size_t end = std::min(tail.find(' ', at), tail.size());
        std::string word = tail.substr(at, end - at);
        for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (word == "/joy") return true;
        at = end + 1;
    }
    return false;
}

// How long the virtual clock may keep the browser's thread before the page
// gets it back for painting and events.
constexpr double kVirtualSliceMs = 25;
// A refresh of the browser's screen (60 a second).
constexpr uint64_t kRefreshNs = 1000000000 / 60;
// How often the gamepad is sampled.
constexpr double kPadPeriodMs = 10;

class PageFrontEnd : public FrontEnd {
public:
    PageFrontEnd(const Options& o, machine::Machine& m)
        : m_(m),
          bindings_(o.bindings),
          stick_(AsksForStick(o.commandTail)),
          // A replay watched or checked plays its own table: the page's stays.
          keepsScores_(o.replayPath.empty() && o.verifyPath.empty()) {
        lastYield_ = page::NowMs();
        // The browser shows at most one picture a refresh of the screen:
        // the machine runs the timer's interrupts of a refresh together and
        // the page wakes once a refresh, not once a step.
        if (m.clock() == machine::ClockMode::Real) m.PaceInSlots(kRefreshNs);
        g_bindings = &bindings_;
        g_pauses = 0;
        page::OnKeyDown(&OnKeyDown);
    }

    void Poll() override {
        if (keepsScores_) WatchScores(&KeepScores);
        // A hidden page holds the game until it is shown again.
        const bool hidden = page::Hidden();
        if (hidden != hidden_) {
            hidden_ = hidden;
            m_.Hold(hidden);
        }
        for (; g_pauses > 0; --g_pauses) m_.keyboard().Pause();
        for (const InputEvent& e : g_events) Deliver(m_, e);
        g_events.clear();
        const double now = page::NowMs();
        if (now - lastPad_ >= kPadPeriodMs) {
            lastPad_ = now;
            const PadState s = SamplePad();
            if (!(s == pad_)) {
                if (stick_) DeliverStick(m_, s.connected, s.x, s.y, s.buttons);
                PadKeys(pad_, s);
                pad_ = s;
            }
        }
        // The sign, with what the keys just did (a key ends the Pause key's).
        if (m_.Paused() != shownPaused_) {
            shownPaused_ = m_.Paused();
            page::ShowPaused(shownPaused_);
        }
        FlushConsole();
    }

    void Frame() override {
        if (m_.clock() == machine::ClockMode::Real) {
            framed_ = true;  // put on the canvas when the page gets its thread back
            return;
        }
        // The virtual clock runs as fast as it can; the page shows the
        // picture and takes its events between slices of it.
        if (page::NowMs() - lastYield_ >= kVirtualSliceMs) {
            Present(false);
            Yield(0);
        }
    }

    bool WaitUntil(uint64_t deadlineNs) override {
        FlushConsole();
        const uint64_t now = machine::MonotonicNow();
        const int ms = deadlineNs > now ? static_cast<int>((deadlineNs - now + 999999) / 1000000) : 0;
        Yield(ms);
        return true;
    }

    bool ConsoleByte(uint8_t byte) override {
        console_.push_back(static_cast<char>(byte));
        if (byte == '\n') FlushConsole();
        return true;
    }

    bool KeepSnap(const std::string& path, uint64_t tick) override {
        Present(true);
        page::Snap(path, tick);
        return true;
    }

    void Shutdown() override {
        if (done_) return;
        done_ = true;
        page::OnKeyDown(nullptr);
        g_bindings = nullptr;
        if (shownPaused_) page::ShowPaused(false);
        FlushConsole();
        Present(true);
    }

private:
    // A button the player bound does its action when it is pressed, with
    // /joy too.  Without /joy the pad gives keys as well: the stick and the
    // cross the arrow keys (when they move to a new direction), A and
    // Start Enter, B and Back Esc (when they are pressed).
    void PadKeys(const PadState& was, const PadState& now) {
        if (!stick_) {
            const char* arrow = PadArrow(now);
            if (arrow && arrow != PadArrow(was)) Key(arrow);
        }
        const uint32_t pressed = now.pressed & ~was.pressed;
        for (int b = 0; b < kPadButtons; ++b) {
            if (!(pressed & 1u << b)) continue;
            const PadButton button = static_cast<PadButton>(b);
            if (const auto a = g_bindings ? g_bindings->Find(PadOf(button)) : std::nullopt) {
                Act(*a);
            } else if (!stick_ && b < static_cast<int>(PadButton::DpadUp)) {
                if (const auto d = PadDefault(button)) Key(ActionKey(*d));
            }
        }
        for (const InputEvent& e : g_events) Deliver(m_, e);
        g_events.clear();
        for (; g_pauses > 0; --g_pauses) m_.keyboard().Pause();
    }

    void Key(const char* name) {
        if (auto event = ParseEvent(name)) Deliver(m_, *event);
    }

    void Yield(int ms) {
        if (framed_) {
            framed_ = false;
            Present(false);
        }
        page::Wait(ms);
        lastYield_ = page::NowMs();
    }

    void FlushConsole() {
        if (console_.empty()) return;
        page::Console(console_.data(), console_.size());
        console_.clear();
    }

    // The picture as the snapshots save it: the 200-line modes with every
    // line twice, so that the canvas keeps the shape the monitor gives it.
    void Present(bool always) {
        if (m_.display == nullptr || (!always && !m_.display->Changed())) return;
        m_.display->Render(picture_);
        if (picture_.width <= 0 || picture_.height <= 0) return;
        const int repeat = picture_.height < 300 ? 2 : 1;
        const size_t w = static_cast<size_t>(picture_.width);
        rgba_.resize(w * picture_.height * repeat);
        for (int y = 0; y < picture_.height; ++y) {
            const uint32_t* src = &picture_.pixels[w * y];
            uint32_t* row = &rgba_[w * y * repeat];
            for (size_t x = 0; x < w; ++x) {
                const uint32_t p = src[x];
                // Bytes R, G, B, A in memory.
                row[x] = 0xFF000000u | (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
            }
            for (int k = 1; k < repeat; ++k) std::copy(row, row + w, row + w * k);
        }
        page::Present(rgba_.data(), picture_.width, picture_.height * repeat, m_.display->GraphicsActive());
    }

    machine::Machine& m_;
    std::string console_;
    machine::Picture picture_;
    std::vector<uint32_t> rgba_;
    PadState pad_;
    const Bindings bindings_;  // the player's own keys and buttons
    const bool stick_;         // the pad is the game port's stick (/joy)
    const bool keepsScores_;   // the game's entries go to the page's storage
    bool hidden_ = false;
    bool shownPaused_ = false;
    double lastPad_ = 0;
    double lastYield_ = 0;
    bool done_ = false;
    bool framed_ = false;  // a frame of the machine ended since the last picture
};

// The sound: the chips through the worklet while someone listens (the
// virtual clock runs faster than sound plays), MIDI to the page.
bool AttachPageSound(machine::Pc& pc, const Options& o) {
    pc.mixer().SetVolume(o.volume);
    // A replay watched plays on the virtual clock held back to real time.
    const bool heard = o.clock == machine::ClockMode::Real || !o.replayPath.empty();
    if (o.audio != AudioKind::None && heard) pc.AttachAudio(OpenPageAudio());
    if (pc.mpu401() && o.midi != MidiKind::None) pc.AttachMidi(OpenPageMidi(pc.machine()));
    return pc.audio() != nullptr;
}

}  // namespace

std::unique_ptr<FrontEnd> MakePageFrontEnd(const Options& o, machine::Machine& m) {
    return std::make_unique<PageFrontEnd>(o, m);
}

const HostParts& PageParts() {
    // The page always shows the run, so nothing is paced; it keeps its
    // snapshots itself, so no PNG file is made.
    static const HostParts parts{&MakePageFrontEnd, &AttachPageSound, nullptr, nullptr};
    return parts;
}

}  // namespace host::web
