// SPDX-License-Identifier: MIT
// Every way out of the program gives the exit code the program promises and
// leaves no note sounding; on the terminal it also gives the terminal back.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "e2e/hardening.h"

#ifdef ZUBI_TEST_X11
#include "e2e/xserver.h"
#endif

namespace {

namespace fs = std::filesystem;

struct WayOut {
    const char* name;
    const char* script;                                 // the input script
    std::function<void(harness::ScratchDir&)> prepare;  // changes to the game directory
    int signal;                                         // sent after `signalMs` with the real clock; 0: none
    int exitCode;
    // The sound switches to run it with ("" the AdLib the search finds);
    // none given: every device.
    std::vector<const char*> devices = {};
    // What the way out leaves in the game directory, checked after it.
    std::function<void(const harness::ScratchDir&)> check = nullptr;
    int signalMs = 1500;
};
void PrintTo(const WayOut& w, std::ostream* os) { *os << w.name; }

// A data file missing from the directory, and a zubi of the directory's own,
// so that no data beside the binary make up for it.
void Remove(harness::ScratchDir& d, const char* name) {
    fs::remove(d.path() + "/" + name);
    d.PutBinary();
}
// The zubi of the directory where there is one, else the built one.
std::vector<std::string> Command(const harness::ScratchDir& d, const std::vector<std::string>& args) {
    auto command = hardening::ZubiCommand(args);
    if (d.Exists("zubi")) command[0] = d.path() + "/zubi";
    return command;
}

// SCORES.DAT with five entries of 5 points: any game with a dot eaten places
// first.
std::string LowTable() {
    std::string s;
    for (int i = 0; i < 5; ++i) s += std::string("\x05\0\0\0\x03OLD\0", 9);
    return s + std::string(4, '\0');
}
void WriteLowTable(harness::ScratchDir& d) { d.Write("SCORES.DAT", LowTable()); }
// The game's score was saved in first place, with no initials.
void ExpectNewEntry(const harness::ScratchDir& d) {
    const std::string t = d.Read("SCORES.DAT");
    SCOPED_TRACE("SCORES.DAT");
    ASSERT_EQ(t.size(), 49u);
    EXPECT_NE(t.substr(0, 4), std::string("\x05\0\0\0", 4)) << "the game's score is not in first place";
    EXPECT_EQ(t[4], 0) << "initials were entered";
    EXPECT_EQ(t.substr(9, 9), LowTable().substr(0, 9));
}
// The playing game reaches the table: ENTER starts it, SPACE cuts the theme
// short, the player eats dots on his own.
constexpr const char* kPlaying = "60 Enter\n120 Space\n";

const std::vector<WayOut>& AllWaysOut() {
    static const std::vector<WayOut> ways = {
        {"EscOnTheTitle", "100 Esc\n", nullptr, 0, 0},
        {"EscDuringTheTheme", "100 Enter\n300 Esc\n700 Esc\n1200 Esc\n", nullptr, 0, 0},
        {"MissingPatchFileAtTheSoundStart",
         "100 Esc\n",
         [](auto& d) {
             Remove(d, "PAT_ADLB.DAT");
             Remove(d, "PAT_GM.DAT");
         },
         0,
         2,
         {"", "/gm"}},
        {"MissingTileSheetWhileLoading", "100 Esc\n", [](auto& d) { Remove(d, "MAPTILES.DAT"); }, 0, 2},
        {"ShortFontWhileLoading", "100 Esc\n", [](auto& d) { d.Write("FONTS.DAT", std::string(1000, '\0')); }, 0, 100},
        {"SaveThatCannotBeWrittenAtTheEnd", "100 Esc\n",
         [](auto& d) { fs::create_directory(d.path() + "/SCORES.DAT"); }, 0, 5},
        {"MissingTextsAtTheEnd", "100 Esc\n", [](auto& d) { Remove(d, "TEXTS.DAT"); }, 0, 2},
        {"CtrlCOnTheTitle", "100 Ctrl-C\n", nullptr, 0, 255},
        {"CtrlCDuringTheTheme", "100 Enter\n300 Ctrl-C\n", nullptr, 0, 255},
        {"CtrlBreakDuringTheTheme", "100 Enter\n300 Ctrl-Break\n", nullptr, 0, 255},
        // SIGTERM and SIGHUP ask the program to leave as ESC leaves it.
        {"SigtermDuringTheTheme", "60 Enter\n", nullptr, SIGTERM, 0},
        {"SighupDuringTheTheme", "60 Enter\n", nullptr, SIGHUP, 0},
        {"SigintDuringTheTheme", "60 Enter\n", nullptr, SIGINT, 255},
        {"SigtermDuringAPlacingGame", kPlaying, WriteLowTable, SIGTERM, 0, {""}, ExpectNewEntry, 3000},
        {"SighupDuringAPlacingGame", kPlaying, WriteLowTable, SIGHUP, 0, {""}, ExpectNewEntry, 3000},
    };
    return ways;
}

constexpr int kLimitMs = 20000;

// Sends the way's signal once, `signalMs` into the run.
std::function<void(pid_t, int)> Sender(const WayOut& w) {
    auto sent = std::make_shared<bool>(false);
    return [w, sent](pid_t pid, int ms) {
        if (w.signal != 0 && !*sent && ms >= w.signalMs) {
            *sent = true;
            ::kill(pid, w.signal);
        }
    };
}

std::vector<std::string> Arguments(const WayOut& w, const std::string& display) {
    return {"--display=" + display, w.signal ? "--clock=real" : "--clock=virtual",
            "--audio=none",         "--midi=none",
            "--input=script.txt",   "--trace=trace.txt"};
}

class WaysOut : public ::testing::TestWithParam<WayOut> {};

TEST_P(WaysOut, GiveTheirExitCodeAndLeaveTheSoundSilent) {
    const WayOut& w = GetParam();
    // The AdLib (found by the search), and every other device by its switch.
    std::vector<const char*> devices = w.devices;
    if (devices.empty()) devices = {"", "/speaker", "/tandysoun", "/cms", "/gm"};
    for (const char* device : devices) {
        harness::ScratchDir dir;
        dir.CopyGameData();
        if (w.prepare) w.prepare(dir);
        dir.Write("script.txt", w.script);
        auto args = Command(dir, Arguments(w, "none"));
        if (*device) args.push_back(device);
        const auto run = hardening::RunPlain(args, dir.path(), Sender(w), kLimitMs);
        EXPECT_EQ(run.exitCode, w.exitCode) << w.name << " " << device;
        EXPECT_EQ(hardening::Sounding(dir.Read("trace.txt")), "") << w.name << " " << device;
        if (w.check) w.check(dir);
    }
}

// The last of the sequences that change a mode, among `on` and `off`.
bool EndsWith(const std::string& out, const std::string& on, const std::string& off) {
    const size_t a = out.rfind(on), b = out.rfind(off);
    return b != std::string::npos && (a == std::string::npos || b > a);
}

TEST_P(WaysOut, GiveTheTerminalBack) {
    const WayOut& w = GetParam();
    harness::ScratchDir dir;
    dir.CopyGameData();
    if (w.prepare) w.prepare(dir);
    dir.Write("script.txt", w.script);
    const auto run = hardening::RunOnTerminal(Command(dir, Arguments(w, "terminal")), dir.path(), Sender(w), kLimitMs);
    EXPECT_EQ(run.exitCode, w.exitCode) << w.name;
    EXPECT_EQ(hardening::Sounding(dir.Read("trace.txt")), "") << w.name;
    EXPECT_TRUE(run.terminalModesRestored) << w.name << ": the terminal keeps the game's input modes";
    if (w.check) w.check(dir);
    const std::string& out = run.output;
    if (out.find("\x1b[?1049h") != std::string::npos) {
        EXPECT_TRUE(EndsWith(out, "\x1b[?1049h", "\x1b[?1049l")) << w.name << ": the alternate screen stays";
        EXPECT_TRUE(EndsWith(out, "\x1b[?25l", "\x1b[?25h")) << w.name << ": the cursor stays hidden";
        // Nothing of the picture after the terminal was given back.
        const std::string after = out.substr(out.rfind("\x1b[?1049l"));
        EXPECT_EQ(after.find("\x1b[38;2;"), std::string::npos) << w.name;
        EXPECT_EQ(after.find("\x1b[48;2;"), std::string::npos) << w.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Hardening, WaysOut, ::testing::ValuesIn(AllWaysOut()),
                         [](const auto& info) { return std::string(info.param.name); });

#ifdef ZUBI_TEST_X11

// Runs a placing game in a window on `x` and does `end` to the window
// `times` times, 3 s into the run.
struct WindowRun {
    bool ended = false;
    int exitCode = -1;
    std::string trace, scores;
};
using hardening::XServer;

WindowRun EndTheWindow(XServer& x, const char* device, int times, bool (XServer::*end)(const char*)) {
    const char* previous = std::getenv("DISPLAY");
    const std::string display = previous ? previous : "";
    ::setenv("DISPLAY", x.name().c_str(), 1);
    // The X and OpenGL libraries keep memory to the end on purpose.
    const std::string asan = hardening::LeakChecksOff();
    harness::ScratchDir dir;
    dir.CopyGameData();
    WriteLowTable(dir);
    dir.Write("script.txt", kPlaying);
    auto args = hardening::ZubiCommand(
        {"--display=window", "--clock=real", "--audio=none", "--midi=none", "--input=script.txt", "--trace=trace.txt"});
    if (*device) args.push_back(device);
    WindowRun r;
    const auto run = hardening::RunPlain(
        args, dir.path(),
        [&](pid_t, int ms) {
            if (r.ended || ms < 3000) return;
            for (int i = 0; i < times; ++i) r.ended = (x.*end)("ZUBI ZUBI");
        },
        kLimitMs);
    r.exitCode = run.exitCode;
    r.trace = dir.Read("trace.txt");
    r.scores = dir.Read("SCORES.DAT");
    ::setenv("ASAN_OPTIONS", asan.c_str(), 1);
    if (previous) ::setenv("DISPLAY", display.c_str(), 1);
    else ::unsetenv("DISPLAY");
    return r;
}

// The window's close button asks the program to leave as ESC leaves it: a
// game in play ends, its score is saved, the exit code is 0 and every device
// is silent.  So does the window destroyed by another program: the X errors
// that follow are the window's close, not the end of the process.
void ExpectTheScoreSaved(bool (XServer::*end)(const char*)) {
    XServer x;
    if (!x.display()) GTEST_SKIP() << "no Xvfb to open a window on";
    for (const char* device : {"", "/gm"}) {
        const WindowRun r = EndTheWindow(x, device, 1, end);
        EXPECT_TRUE(r.ended) << device << ": the window never came";
        EXPECT_EQ(r.exitCode, 0) << device;
        EXPECT_EQ(hardening::Sounding(r.trace), "") << device;
        ASSERT_EQ(r.scores.size(), 49u);
        EXPECT_NE(r.scores.substr(0, 4), LowTable().substr(0, 4)) << device << ": the game's score was lost";
    }
}

TEST(WindowWayOut, ClosingTheWindowDuringAPlacingGameSavesIt) { ExpectTheScoreSaved(&XServer::Close); }
TEST(WindowWayOut, DestroyingTheWindowDuringAPlacingGameSavesIt) { ExpectTheScoreSaved(&XServer::Destroy); }

// A second close while the program is on its way out stops it at once, as
// Ctrl-Break does: nothing is saved.
TEST(WindowWayOut, ClosingTwiceStopsAtOnce) {
    XServer x;
    if (!x.display()) GTEST_SKIP() << "no Xvfb to open a window on";
    const WindowRun r = EndTheWindow(x, "", 2, &XServer::Close);
    EXPECT_TRUE(r.ended) << "the window never came";
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(hardening::Sounding(r.trace), "");
    EXPECT_EQ(r.scores, LowTable());
}

#endif

}  // namespace
