// SPDX-License-Identifier: MIT
// The web page's front end and sinks, compiled natively and run against a
// page of the test's own (the functions of web_page.h): the page runs the
// native program's session, and receives the MIDI interface's messages
// whole.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "harness/harness.h"
#include "host/run/native_session.h"
#include "host/run/options.h"
#include "host/run/session.h"
#include "host/web/web_frontend.h"
#include "host/web/web_page.h"
#include "host/web/web_sound.h"
#include "machine/machine.h"
#include "machine/pc.h"
#include "shell/startup.h"

namespace {

// What the page was given.
struct FakePage {
    int presents = 0;
    int height = 0;  // of the last picture
    struct Snapshot {
        std::string name;
        uint64_t tick;
        int presentsBefore;
    };
    std::vector<Snapshot> snaps;
    std::string console;
    std::vector<std::vector<uint8_t>> midi;
    std::vector<double> midiMs;
    std::vector<int> standIn;
    bool (*onKey)(const host::web::page::Key&) = nullptr;
    struct Kept {
        std::vector<uint8_t> table;
        std::string consoleBefore;  // the console text up to then
    };
    std::vector<Kept> kept;
    bool hidden = false;  // the page, as the test makes it
    bool paused = false;  // what the page was told to show
    int fullscreens = 0;  // times the page was asked to toggle its fullscreen
    bool padConnected = false;
    host::web::page::Gamepad pad;
};
FakePage g_page;

}  // namespace

namespace host::web::page {

void Wait(int) {}
void Wake() {}
double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
bool TakesKeys() { return true; }
bool Hidden() { return g_page.hidden; }
void ShowPaused(bool paused) { g_page.paused = paused; }
void ToggleFullscreen() { ++g_page.fullscreens; }
void OnKeyDown(bool (*handler)(const Key&)) { g_page.onKey = handler; }
bool FirstGamepad(Gamepad& pad) {
    pad = g_page.pad;
    return g_page.padConnected;
}
void Present(const uint32_t*, int, int height, bool) {
    ++g_page.presents;
    g_page.height = height;
}
void Snap(const std::string& name, uint64_t tick) { g_page.snaps.push_back({name, tick, g_page.presents}); }
void Console(const char* bytes, size_t size) { g_page.console.append(bytes, size); }
void Audio(const int16_t*, size_t) {}
void Midi(const uint8_t* bytes, size_t size, double timeMs, int standIn) {
    g_page.midi.emplace_back(bytes, bytes + size);
    g_page.midiMs.push_back(timeMs);
    g_page.standIn.push_back(standIn);
}
void KeepScores(const uint8_t* table, size_t size) { g_page.kept.push_back({{table, table + size}, g_page.console}); }
void Ended(int) {}

}  // namespace host::web::page

namespace {

host::Options OptionsOf(std::vector<std::string> args) {
    std::vector<char*> argv{const_cast<char*>("zubi")};
    for (std::string& a : args) argv.push_back(a.data());
    host::Options o;
    EXPECT_FALSE(host::ParseOptions(static_cast<int>(argv.size()), argv.data(), o).has_value());
    return o;
}

struct Outcome {
    int code;
    std::string console;
};

// One run of the session with `parts` in a directory of its own.
Outcome RunWith(const host::HostParts& parts, std::vector<std::string> args) {
    harness::ScratchDir dir;
    dir.CopyGameData();
    dir.Write("keys.txt", "300 Enter\n700 Enter\n900 Right\n2000 Esc\n");
    args.insert(args.end(), {"--clock=virtual", "--input=keys.txt", "--audio=none", "--midi=none",
                             "--snap=250:title.png", "--snap=1200:play.png", "--max-ticks=2400"});
    const host::Options o = OptionsOf(args);
    harness::ResetProgram();
    g_page = FakePage{};
    testing::internal::CaptureStdout();
    const int code = host::RunSession(o, &shell::Main, parts);
    std::string out = testing::internal::GetCapturedStdout();
    return {code, &parts == &host::NativeParts() ? out : g_page.console};
}

TEST(PageSession, RunsTheScriptSnapshotsAndEndOfTheNativeSession) {
    const Outcome native = RunWith(host::NativeParts(), {"--display=none"});
    const Outcome page = RunWith(host::web::PageParts(), {});
    EXPECT_EQ(page.code, native.code);
    EXPECT_FALSE(page.console.empty());
    EXPECT_EQ(page.console, native.console);  // on the page's panel, none on standard output
    // Each snapshot is kept by the page at its tick, the canvas drawn first:
    // the 400 lines of VGA.
    ASSERT_EQ(g_page.snaps.size(), 2u);
    EXPECT_EQ(g_page.snaps[0].name, "title.png");
    EXPECT_EQ(g_page.snaps[0].tick, 250u);
    EXPECT_EQ(g_page.snaps[1].name, "play.png");
    EXPECT_EQ(g_page.snaps[1].tick, 1200u);
    EXPECT_GT(g_page.snaps[0].presentsBefore, 0);
    EXPECT_EQ(g_page.height, 400);
    // The keyboard is the page's while the program runs, and given back.
    EXPECT_EQ(g_page.onKey, nullptr);
}

// A placing game: the table goes to the page once the initials are typed,
// while the program still runs (a closed tab loses nothing), and it is the
// table the program writes to SCORES.DAT at its end.  A game that does not
// place gives the page its last score.
TEST(PageSession, KeepsTheTableOnceTheInitialsAreTyped) {
    struct Case {
        const char* name;
        std::string keys;
        int32_t first;
        const char* initials;
    };
    const std::string placing = "300 Enter\n700 Enter\n900 Right\n2000 Esc\n2400 Z\n2420 U\n2440 B\n";
    for (const Case& c :
         {Case{"placing", placing + "3000 Esc\n", 150, "ZUB"},
          Case{"Enter ends the initials", placing.substr(0, placing.find("2420")) + "2420 Enter\n3000 Esc\n", 150, "Z"},
          Case{"not placing", "300 Enter\n700 Enter\n750 Esc\n1500 Esc\n", 50, "AAA"}}) {
        harness::ScratchDir dir;
        dir.CopyGameData();
        dir.Write("keys.txt", c.keys);
        std::string low;
        for (const char* initials : {"AAA", "BBB", "CCC", "DDD", "EEE"}) {
            low += std::string{static_cast<char>(50 - 10 * (initials[0] - 'A')), 0, 0, 0, 3} + initials + '\0';
        }
        dir.Write("SCORES.DAT", low + std::string(4, '\0'));
        const host::Options o =
            OptionsOf({"--clock=virtual", "--input=keys.txt", "--audio=none", "--midi=none", "--max-ticks=4000"});
        harness::ResetProgram();
        g_page = FakePage{};
        EXPECT_EQ(host::RunSession(o, &shell::Main, host::web::PageParts()), 0) << c.name;
        ASSERT_EQ(g_page.kept.size(), 1u) << c.name;
        const auto& kept = g_page.kept[0];
        EXPECT_EQ(kept.consoleBefore.find("Halted"), std::string::npos) << c.name << ": kept before the end";
        const std::string file = dir.Read("SCORES.DAT");
        EXPECT_EQ(std::string(kept.table.begin(), kept.table.end()), file) << c.name;
        ASSERT_EQ(kept.table.size(), 49u);
        const int32_t first = kept.table[0] | kept.table[1] << 8 | kept.table[2] << 16 | kept.table[3] << 24;
        EXPECT_EQ(first, c.first) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&kept.table[5]), kept.table[4]), c.initials) << c.name;
    }
}

TEST(PageSession, TakesTheGamesKeysAndLeavesTheBrowserItsOwn) {
    machine::PcConfig config;
    const auto pc = machine::BuildPc(config);
    const host::Options o;
    const auto fe = host::web::MakePageFrontEnd(o, pc->machine());
    ASSERT_NE(g_page.onKey, nullptr);
    struct Case {
        const char* key;
        bool ctrl;
        bool taken;
    };
    for (const Case& c : {Case{"ArrowUp", false, true}, Case{"a", false, true}, Case{"c", true, true},
                          Case{"Pause", true, true}, Case{"F12", false, false}, Case{"r", true, false},
                          Case{"Tab", false, false}, Case{"F5", false, false}, Case{"F11", false, false}}) {
        host::web::page::Key k;
        k.key = c.key;
        k.ctrl = c.ctrl;
        EXPECT_EQ(g_page.onKey(k), c.taken) << c.key << (c.ctrl ? " with Ctrl" : "");
    }
    fe->Shutdown();
    EXPECT_EQ(g_page.onKey, nullptr);
}

TEST(PageSession, BrowserKeysGiveTheirPcScanCodesAndCharacters) {
    machine::PcConfig config;
    const auto pc = machine::BuildPc(config);
    const host::Options o;
    const auto fe = host::web::MakePageFrontEnd(o, pc->machine());
    ASSERT_NE(g_page.onKey, nullptr);
    machine::Keyboard& kb = pc->machine().keyboard();
    fe->Poll();  // what an earlier test pressed
    while (!kb.Empty()) kb.Pop();
    struct Case {
        const char* key;
        bool ctrl;
        uint8_t scan, ch;
        const char* code = "";
    };
    for (const Case& c :
         {Case{"a", false, 0x1E, 'a'}, Case{"A", false, 0x1E, 'A'}, Case{"!", false, 0x02, '!'},
          Case{"8", false, 0x09, '8'}, Case{"ArrowUp", false, 0x48, 0}, Case{"ArrowDown", false, 0x50, 0},
          Case{"ArrowLeft", false, 0x4B, 0}, Case{"ArrowRight", false, 0x4D, 0}, Case{"Enter", false, 0x1C, 0x0D},
          Case{"Escape", false, 0x01, 0x1B}, Case{" ", false, 0x39, 0x20}, Case{"Backspace", false, 0x0E, 0x08},
          Case{"F1", false, 0x3B, 0}, Case{"F10", false, 0x44, 0}, Case{"Home", false, 0x47, 0},
          Case{"End", false, 0x4F, 0}, Case{"PageUp", false, 0x49, 0}, Case{"PageDown", false, 0x51, 0},
          Case{"Insert", false, 0x52, 0}, Case{"Delete", false, 0x53, 0}, Case{"c", true, 0x2E, 0x03},
          // The steering places give the US letters on any layout (AZERTY's
          // Z and Q, Dvorak's comma); the other letters stay the layout's.
          Case{"z", false, 0x11, 'w', "KeyW"}, Case{"Q", false, 0x1E, 'A', "KeyA"}, Case{",", false, 0x11, 'w', "KeyW"},
          Case{"o", false, 0x1F, 's', "KeyS"}, Case{"w", false, 0x11, 'w', "KeyZ"},
          Case{"j", false, 0x24, 'j', "KeyJ"}}) {
        host::web::page::Key k;
        k.key = c.key;
        k.code = c.code;
        k.ctrl = c.ctrl;
        ASSERT_TRUE(g_page.onKey(k)) << c.key;
        fe->Poll();
        ASSERT_FALSE(kb.Empty()) << c.key;
        const machine::KeyCode got = kb.Pop();
        EXPECT_EQ(got.scan, c.scan) << c.key;
        EXPECT_EQ(got.ch, c.ch) << c.key;
        EXPECT_TRUE(kb.Empty()) << c.key;
    }
    fe->Shutdown();
}

// Without /joy the first gamepad gives keys: the stick and the cross the
// arrows, A and Start Enter, B and Back Esc; with /joy it is the stick.
TEST(PageSession, AGamepadWithoutJoyGivesTheGamesKeys) {
    machine::PcConfig config;
    const auto pc = machine::BuildPc(config);
    machine::Keyboard& kb = pc->machine().keyboard();
    g_page = FakePage{};
    const auto fe = host::web::MakePageFrontEnd(host::Options{}, pc->machine());
    fe->Poll();
    while (!kb.Empty()) kb.Pop();
    struct Step {
        const char* what;
        double x, y;
        int button;    // held, or -1
        uint8_t scan;  // the key it gives, or 0 for none
    };
    for (const Step& s : {Step{"the stick left", -1, 0, -1, 0x4B}, Step{"held there", -0.9, 0.1, -1, 0},
                          Step{"the stick up", 0, -1, -1, 0x48}, Step{"back to the centre", 0, 0, -1, 0},
                          Step{"the cross right", 0, 0, 15, 0x4D}, Step{"the cross down", 0, 0, 13, 0x50},
                          Step{"A", 0, 0, 0, 0x1C}, Step{"B", 0, 0, 1, 0x01}, Step{"Back", 0, 0, 8, 0x01},
                          Step{"Start", 0, 0, 9, 0x1C}, Step{"nothing pressed", 0, 0, -1, 0}}) {
        g_page.padConnected = true;
        g_page.pad = host::web::page::Gamepad{};
        g_page.pad.axes = 2;
        g_page.pad.axis[0] = s.x;
        g_page.pad.axis[1] = s.y;
        g_page.pad.buttons = 17;
        if (s.button >= 0) g_page.pad.button[s.button] = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(15));  // the pad's sampling period
        fe->Poll();
        if (s.scan == 0) {
            EXPECT_TRUE(kb.Empty()) << s.what;
        } else {
            ASSERT_FALSE(kb.Empty()) << s.what;
            EXPECT_EQ(kb.Pop().scan, s.scan) << s.what;
            EXPECT_TRUE(kb.Empty()) << s.what;
        }
    }
    fe->Shutdown();

    // With /joy the pad is the game port's stick, and gives no keys.
    const host::Options joy = OptionsOf({"/JOY"});
    const auto withJoy = host::web::MakePageFrontEnd(joy, pc->machine());
    g_page.pad.button[9] = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    withJoy->Poll();
    EXPECT_TRUE(kb.Empty());
    withJoy->Shutdown();
}

// A hidden page holds the game, and the page is told to show the pause.
TEST(PageSession, AHiddenPagePausesTheGame) {
    machine::PcConfig config;
    const auto pc = machine::BuildPc(config);
    g_page = FakePage{};
    const auto fe = host::web::MakePageFrontEnd(host::Options{}, pc->machine());
    fe->Poll();
    EXPECT_FALSE(pc->machine().Paused());
    g_page.hidden = true;
    fe->Poll();
    EXPECT_TRUE(pc->machine().Paused());
    EXPECT_TRUE(g_page.paused);
    g_page.hidden = false;
    fe->Poll();
    EXPECT_FALSE(pc->machine().Paused());
    EXPECT_FALSE(g_page.paused);
    fe->Shutdown();
}

// The player's own keys (--bind) on the page: a bound key gives its
// action's PC key and no longer its own, the page's pause and fullscreen
// are there, the other keys stay as they are.
TEST(PageSession, BoundKeysDoTheirActions) {
    machine::PcConfig config;
    const auto pc = machine::BuildPc(config);
    machine::Keyboard& kb = pc->machine().keyboard();
    g_page = FakePage{};
    const host::Options o =
        OptionsOf({"--bind=up:I", "--bind=enter:Alt-X,Home", "--bind=pause:P", "--bind=fullscreen:Q"});
    const auto fe = host::web::MakePageFrontEnd(o, pc->machine());
    fe->Poll();
    while (!kb.Empty()) kb.Pop();
    struct Case {
        const char* key;
        const char* code;
        bool alt, repeat;
        uint8_t scan;  // the PC key it gives, or 0 for none
        bool paused;
        int fullscreens;
    };
    for (const Case& c :
         {Case{"i", "KeyI", false, false, 0x48, false, 0}, Case{"I", "KeyI", false, false, 0x48, false, 0},
          Case{"i", "KeyI", false, true, 0x48, false, 0}, Case{"k", "KeyK", false, false, 0x25, false, 0},
          Case{"\u2248", "KeyX", true, false, 0x1C, false, 0}, Case{"Home", "Home", false, false, 0x1C, false, 0},
          Case{"q", "KeyQ", false, false, 0, false, 1}, Case{"q", "KeyQ", false, true, 0, false, 1},
          Case{"p", "KeyP", false, false, 0, true, 1},
          // The next key ends the pause and goes nowhere.
          Case{"k", "KeyK", false, false, 0, false, 1}, Case{"ArrowUp", "ArrowUp", false, false, 0x48, false, 1}}) {
        host::web::page::Key k;
        k.key = c.key;
        k.code = c.code;
        k.alt = c.alt;
        k.repeat = c.repeat;
        const std::string what = std::string(c.code) + (c.alt ? " with Alt" : "") + (c.repeat ? " repeated" : "");
        EXPECT_TRUE(g_page.onKey(k)) << what;
        fe->Poll();
        if (c.scan == 0) {
            EXPECT_TRUE(kb.Empty()) << what;
        } else {
            ASSERT_FALSE(kb.Empty()) << what;
            EXPECT_EQ(kb.Pop().scan, c.scan) << what;
            EXPECT_TRUE(kb.Empty()) << what;
        }
        EXPECT_EQ(g_page.paused, c.paused) << what;
        EXPECT_EQ(g_page.fullscreens, c.fullscreens) << what;
    }
    fe->Shutdown();
}

// The gamepad's buttons the player bound do their actions instead of their
// own, with /joy too.
TEST(PageSession, BoundPadButtonsDoTheirActions) {
    machine::PcConfig config;
    const auto pc = machine::BuildPc(config);
    machine::Keyboard& kb = pc->machine().keyboard();
    g_page = FakePage{};
    const host::Options o = OptionsOf({"--bind=space:Pad-A", "--bind=esc:Pad-Up", "--bind=pause:Pad-Y"});
    auto fe = host::web::MakePageFrontEnd(o, pc->machine());
    fe->Poll();
    while (!kb.Empty()) kb.Pop();
    struct Step {
        const char* what;
        int button;    // held (standard mapping), or -1
        uint8_t scan;  // the key it gives, or 0 for none
        bool paused;
    };
    for (const Step& s :
         {Step{"A", 0, 0x39, false}, Step{"nothing", -1, 0, false}, Step{"the cross up", 12, 0x01, false},
          Step{"nothing", -1, 0, false}, Step{"Start", 9, 0x1C, false}, Step{"Y", 3, 0, true},
          Step{"nothing", -1, 0, true}, Step{"A, which ends the pause", 0, 0, false}}) {
        g_page.padConnected = true;
        g_page.pad = host::web::page::Gamepad{};
        g_page.pad.axes = 2;
        g_page.pad.buttons = 17;
        if (s.button >= 0) g_page.pad.button[s.button] = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(15));  // the pad's sampling period
        fe->Poll();
        if (s.scan == 0) {
            EXPECT_TRUE(kb.Empty()) << s.what;
        } else {
            ASSERT_FALSE(kb.Empty()) << s.what;
            EXPECT_EQ(kb.Pop().scan, s.scan) << s.what;
            EXPECT_TRUE(kb.Empty()) << s.what;
        }
        EXPECT_EQ(g_page.paused, s.paused) << s.what;
    }
    fe->Shutdown();

    // With /joy the bound button still acts; the others are the stick's.
    while (!kb.Empty()) kb.Pop();
    const host::Options joy = OptionsOf({"--bind=space:Pad-Y", "/joy"});
    fe = host::web::MakePageFrontEnd(joy, pc->machine());
    g_page.pad = host::web::page::Gamepad{};
    g_page.pad.buttons = 17;
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    fe->Poll();
    g_page.pad.button[3] = true;
    g_page.pad.button[9] = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    fe->Poll();
    ASSERT_FALSE(kb.Empty());
    EXPECT_EQ(kb.Pop().scan, 0x39);
    EXPECT_TRUE(kb.Empty());
    fe->Shutdown();
}

// The Pause key pauses the game on the page as on the PC, and the page is
// told to show it; the next key goes on.
TEST(PageSession, ThePauseKeyPausesUntilTheNextKey) {
    machine::PcConfig config;
    const auto pc = machine::BuildPc(config);
    machine::Keyboard& kb = pc->machine().keyboard();
    g_page = FakePage{};
    const auto fe = host::web::MakePageFrontEnd(host::Options{}, pc->machine());
    fe->Poll();
    while (!kb.Empty()) kb.Pop();
    host::web::page::Key pause;
    pause.key = pause.code = "Pause";
    EXPECT_TRUE(g_page.onKey(pause));
    fe->Poll();
    EXPECT_TRUE(pc->machine().Paused());
    EXPECT_TRUE(g_page.paused);
    host::web::page::Key a;
    a.key = "a";
    a.code = "KeyA";
    EXPECT_TRUE(g_page.onKey(a));
    fe->Poll();
    EXPECT_FALSE(pc->machine().Paused());
    EXPECT_FALSE(g_page.paused);
    EXPECT_TRUE(kb.Empty());
    fe->Shutdown();
}

// The page is given whole messages, cut from the byte stream by the
// program: running status, real-time bytes in between, system exclusive
// messages from F0 to F7.
TEST(PageMidi, ReceivesWholeMessages) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<std::vector<uint8_t>> messages;
    };
    const Case cases[] = {
        {"note on", {0x90, 0x3C, 0x64}, {{0x90, 0x3C, 0x64}}},
        {"running status", {0x90, 0x3C, 0x64, 0x3E, 0x00}, {{0x90, 0x3C, 0x64}, {0x90, 0x3E, 0x00}}},
        {"program change and pressure", {0xC1, 0x05, 0xD1, 0x40}, {{0xC1, 0x05}, {0xD1, 0x40}}},
        {"real-time byte inside a message", {0xB0, 0x07, 0xF8, 0x7F}, {{0xB0, 0x07, 0x7F}}},
        {"system exclusive", {0xF0, 0x41, 0x10, 0x16, 0xF7}, {{0xF0, 0x41, 0x10, 0x16, 0xF7}}},
        {"data with no status", {0x3C, 0x64, 0x80, 0x3C, 0x00}, {{0x80, 0x3C, 0x00}}},
        {"unfinished system exclusive", {0xF0, 0x41, 0x90, 0x3C, 0x64}, {{0x90, 0x3C, 0x64}}},
    };
    for (const Case& c : cases) {
        machine::PcConfig config;
        const auto pc = machine::BuildPc(config);
        g_page = FakePage{};
        const auto midi = host::web::OpenPageMidi(pc->machine());
        for (uint8_t b : c.bytes) midi->Byte(b);
        EXPECT_EQ(g_page.midi, c.messages) << c.name;
    }
}

}  // namespace

// The page's synthesiser stands in for an MT-32 as the native one does: a
// program that begins with its program changes plays an MT-32, whose
// sounds become their General MIDI neighbours and whose own messages the
// synthesiser skips; a program that sets its bend range first plays
// General MIDI as it is.
TEST(PageMidi, TellsTheSynthesiserWhatStandsInForAnMt32) {
    using host::web::page::kAsItIs;
    using host::web::page::kSkip;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<int> standIn;
    };
    const Case cases[] = {
        {"MT-32: Square Wave, Syn Bass 1, Whistle 1",
         {0xC1, 47, 0xC2, 28, 0xC5, 108, 0x91, 60, 100},
         {80, 38, 79, kAsItIs}},
        {"MT-32 by its own message", {0xF0, 0x41, 0x10, 0x16, 0x12, 0xF7, 0xC1, 47}, {kSkip, 80}},
        {"General MIDI: the bend range first",
         {0xB1, 101, 0, 0xB1, 100, 0, 0xB1, 6, 12, 0xC1, 80, 0xF0, 0x41, 0x10, 0x16, 0xF7},
         {kAsItIs, kAsItIs, kAsItIs, kAsItIs, kAsItIs}},
    };
    for (const Case& c : cases) {
        machine::PcConfig config;
        const auto pc = machine::BuildPc(config);
        g_page = FakePage{};
        const auto midi = host::web::OpenPageMidi(pc->machine());
        for (uint8_t b : c.bytes) midi->Byte(b);
        EXPECT_EQ(g_page.standIn, c.standIn) << c.name;
    }
}
