// SPDX-License-Identifier: MIT
// The page as the machine sees it: the picture to the canvas, keys and the
// gamepad from the page, console texts to the page's panel, and the waits of
// the program's single thread given back to the browser.  The thread is
// made resumable (Asyncify): a wait unwinds to the browser's event loop and
// the program goes on where it stopped when the wait ends, so the page
// never blocks.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/input.h"
#include "host/session.h"
#include "host/web.h"
#include "machine/pc.h"
#include "machine/dos.h"
#include "machine/mpu401.h"
#include "platform/runtime.h"

// The page's wait (web/library.js): returns after `ms` milliseconds or
// sooner, when the page wakes the program for an input event.
extern "C" void zubi_wait(int ms);

namespace host::web {

namespace {

// Keys and gamepad changes that came while the program waited.
std::vector<InputEvent> g_events;

// The script name of a key the page reports, or nothing for keys that stay
// the browser's.  Letters and every other printable character are typed as
// they come; the others by their names.
struct NamedKey {
    const char* page;
    const char* name;
};
constexpr NamedKey kNamedKeys[] = {
    {"ArrowUp", "Up"},     {"ArrowDown", "Down"}, {"ArrowLeft", "Left"}, {"ArrowRight", "Right"},
    {"Enter", "Enter"},    {"Escape", "Esc"},     {" ", "Space"},        {"Backspace", "Backspace"},
    {"Tab", "Tab"},        {"Home", "Home"},      {"End", "End"},        {"PageUp", "PgUp"},
    {"PageDown", "PgDn"},  {"Insert", "Ins"},     {"Delete", "Del"},     {"F1", "F1"},
    {"F2", "F2"},          {"F3", "F3"},          {"F4", "F4"},          {"F5", "F5"},
    {"F6", "F6"},          {"F7", "F7"},          {"F8", "F8"},          {"F9", "F9"},
    {"F10", "F10"},
};

std::optional<std::string> KeyName(const EmscriptenKeyboardEvent& e) {
    const std::string_view key = e.key;
    if (e.ctrlKey && (key == "Pause" || key == "Cancel")) return "Ctrl-Break";
    if (e.ctrlKey && (key == "c" || key == "C")) return "Ctrl-C";
    if (e.ctrlKey || e.altKey || e.metaKey) return std::nullopt;
    for (const NamedKey& k : kNamedKeys)
        if (key == k.page) return std::string(k.name);
    if (key.size() == 1 && key[0] > ' ' && key[0] < 0x7F) return std::string(key);
    return std::nullopt;
}

EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent* e, void*) {
    if (!EM_ASM_INT({ return Zubi.takesKeys() ? 1 : 0; })) return EM_FALSE;
    const auto name = KeyName(*e);
    if (!name) return EM_FALSE;
    if (auto event = ParseEvent(*name)) {
        g_events.push_back(*event);
        EM_ASM({ Zubi.wake(); });
    }
    return EM_TRUE;  // the page does not scroll or leave with the game's keys
}

// The first gamepad on the game port: its left stick and the standard
// mapping's cross steer, its first four buttons are the stick's buttons.
struct PadState {
    bool connected = false;
    int x = 0, y = 0;
    uint8_t buttons = 0;
    bool operator==(const PadState&) const = default;
};

PadState SamplePad() {
    PadState s;
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return s;
    const int count = emscripten_get_num_gamepads();
    for (int i = 0; i < count; ++i) {
        EmscriptenGamepadEvent g{};
        if (emscripten_get_gamepad_status(i, &g) != EMSCRIPTEN_RESULT_SUCCESS || !g.connected) continue;
        s.connected = true;
        auto axis = [](double v) { return static_cast<int>(std::max(-1.0, std::min(1.0, v)) * 1000); };
        if (g.numAxes > 0) s.x = axis(g.axis[0]);
        if (g.numAxes > 1) s.y = axis(g.axis[1]);
        if (g.numButtons > 15) {
            if (g.digitalButton[12]) s.y = -1000;
            if (g.digitalButton[13]) s.y = 1000;
            if (g.digitalButton[14]) s.x = -1000;
            if (g.digitalButton[15]) s.x = 1000;
        }
        for (int b = 0; b < std::min(4, g.numButtons); ++b)
            if (g.digitalButton[b]) s.buttons |= static_cast<uint8_t>(1 << b);
        break;
    }
    return s;
}

// How long the virtual clock may keep the browser's thread before the page
// gets it back for painting and events.
constexpr double kVirtualSliceMs = 25;
// How often the gamepad is sampled.
constexpr double kPadPeriodMs = 10;

class PageHost : public machine::Host {
public:
    PageHost(const Options& o, machine::Machine& m, std::vector<ScriptLine> script)
        : o_(o), m_(m), script_(std::move(script)) {
        lastYield_ = emscripten_get_now();
        Tick(0);  // events of tick 0 are there before the program starts
    }

    void Poll() override {
        for (const InputEvent& e : g_events) Deliver(m_, e);
        g_events.clear();
        const double now = emscripten_get_now();
        if (now - lastPad_ >= kPadPeriodMs) {
            lastPad_ = now;
            const PadState s = SamplePad();
            if (!(s == pad_)) {
                pad_ = s;
                InputEvent e;
                e.kind = s.connected ? InputEvent::Kind::Stick : InputEvent::Kind::StickNone;
                e.x = s.x;
                e.y = s.y;
                e.buttons = s.buttons;
                Deliver(m_, e);
            }
        }
        FlushConsole();
    }

    void Frame() override {
        if (m_.clock() == machine::ClockMode::Real) {
            Present(false);
            return;
        }
        // The virtual clock runs as fast as it can; the page shows the
        // picture and takes its events between slices of it.
        if (emscripten_get_now() - lastYield_ >= kVirtualSliceMs) {
            Present(false);
            Yield(0);
        }
    }

    void WaitUntil(uint64_t deadlineNs) override {
        FlushConsole();
        const uint64_t now = machine::MonotonicNow();
        const int ms = deadlineNs > now ? static_cast<int>((deadlineNs - now + 999999) / 1000000) : 0;
        Yield(ms);
    }

    void ConsoleByte(uint8_t byte) override {
        console_.push_back(static_cast<char>(byte));
        if (byte == '\n') FlushConsole();
    }

    void Tick(uint64_t tick) override {
        while (next_ < script_.size() && script_[next_].tick <= tick) Deliver(m_, script_[next_++].event);
        for (const Snap& s : o_.snaps)
            if (s.tick == tick) {
                Present(true);
                EM_ASM({ Zubi.snap(UTF8ToString($0), $1); }, s.path.c_str(), static_cast<double>(tick));
            }
        if (o_.maxTicks && tick == *o_.maxTicks) m_.RequestQuit();
    }

    void Finish() {
        FlushConsole();
        Present(true);
    }

private:
    void Yield(int ms) {
        zubi_wait(ms);
        lastYield_ = emscripten_get_now();
    }

    void FlushConsole() {
        if (console_.empty()) return;
        EM_ASM({ Zubi.console(HEAPU8.subarray($0, $0 + $1)); }, console_.data(), console_.size());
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
        EM_ASM({ Zubi.present(HEAPU8.subarray($0, $0 + $1 * $2 * 4), $1, $2, $3); }, rgba_.data(), picture_.width,
               picture_.height * repeat, m_.display->GraphicsActive());
    }

    const Options& o_;
    machine::Machine& m_;
    std::vector<ScriptLine> script_;
    size_t next_ = 0;
    std::string console_;
    machine::Picture picture_;
    std::vector<uint32_t> rgba_;
    PadState pad_;
    double lastPad_ = 0;
    double lastYield_ = 0;
};

void (*g_entry)() = nullptr;
void StartProgram() { platform::Run(g_entry); }

}  // namespace

int Run(const Options& o, void (*entry)()) {
    // A script that cannot serve is refused as the native host refuses it.
    constexpr int kBadOption = 64;
    std::vector<ScriptLine> script;
    if (!o.inputScript.empty())
        if (auto err = LoadScript(o.inputScript, script)) {
            std::fprintf(stderr, "zubi: %s\n", err->c_str());
            return kBadOption;
        }

    const auto pc = machine::BuildPc({o.machine, o.clock, o.cards});
    machine::Machine& m = pc->machine();
    m.dos().SetCommandTail(o.commandTail);

    // The sound: the chips through the worklet while someone listens (the
    // virtual clock runs faster than sound plays), MIDI to the page.
    if (o.audio != AudioKind::None && o.clock == machine::ClockMode::Real) pc->AttachAudio(OpenPageAudio());
    if (pc->mpu401() && o.midi != MidiKind::None) pc->AttachMidi(OpenPageMidi());

    PageHost host(o, m, std::move(script));
    m.SetHost(&host);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, &OnKeyDown);

    g_entry = entry;
    const int code = machine::RunProgram(m, &StartProgram);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, nullptr);
    pc->CloseSinks();
    host.Finish();
    m.SetHost(nullptr);
    return code;
}

}  // namespace host::web

namespace host {

// The page has no terminal line to share: a host message stands on its own
// line of the browser's console.
void Message(const std::string& text) { std::fprintf(stderr, "zubi: %s\n", text.c_str()); }

}  // namespace host
