// Every way out of the program gives the exit code the program promises and
// leaves no note sounding; on the terminal it also gives the terminal back.
#include <gtest/gtest.h>

#include <signal.h>
#include <termios.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "hardening/hardening.h"

namespace {

namespace fs = std::filesystem;

struct WayOut {
    const char* name;
    const char* script;                        // the input script
    std::function<void(harness::ScratchDir&)> prepare;  // changes to the game directory
    int signal;                                // sent after `signalMs` with the real clock; 0: none
    int exitCode;
    // The sound switches to run it with ("" the AdLib the search finds);
    // none given: every device.
    std::vector<const char*> devices = {};
};
void PrintTo(const WayOut& w, std::ostream* os) { *os << w.name; }

void Remove(harness::ScratchDir& d, const char* name) { fs::remove(d.path() + "/" + name); }

const std::vector<WayOut>& AllWaysOut() {
    static const std::vector<WayOut> ways = {
        {"EscOnTheTitle", "100 Esc\n", nullptr, 0, 0},
        {"EscDuringTheTheme", "100 Enter\n300 Esc\n700 Esc\n1200 Esc\n", nullptr, 0, 0},
        {"MissingPatchFileAtTheSoundStart", "100 Esc\n",
         [](auto& d) {
             Remove(d, "PAT_ADLB.DAT");
             Remove(d, "PAT_GM.DAT");
         },
         0, 2, {"", "/gm"}},
        {"MissingTileSheetWhileLoading", "100 Esc\n", [](auto& d) { Remove(d, "MAPTILES.DAT"); }, 0, 2},
        {"ShortFontWhileLoading", "100 Esc\n", [](auto& d) { d.Write("FONTS.DAT", std::string(1000, '\0')); }, 0,
         100},
        {"SaveThatCannotBeWrittenAtTheEnd", "100 Esc\n",
         [](auto& d) { fs::create_directory(d.path() + "/SCORES.DAT"); }, 0, 5},
        {"MissingTextsAtTheEnd", "100 Esc\n", [](auto& d) { Remove(d, "TEXTS.DAT"); }, 0, 2},
        {"CtrlCOnTheTitle", "100 Ctrl-C\n", nullptr, 0, 255},
        {"CtrlCDuringTheTheme", "100 Enter\n300 Ctrl-C\n", nullptr, 0, 255},
        {"CtrlBreakDuringTheTheme", "100 Enter\n300 Ctrl-Break\n", nullptr, 0, 255},
        {"SigtermDuringTheTheme", "60 Enter\n", nullptr, SIGTERM, 255},
        {"SighupDuringTheTheme", "60 Enter\n", nullptr, SIGHUP, 255},
        {"SigintDuringTheTheme", "60 Enter\n", nullptr, SIGINT, 255},
    };
    return ways;
}

constexpr int kSignalMs = 1500;
constexpr int kLimitMs = 20000;

// Sends the way's signal once, `kSignalMs` into the run.
std::function<void(pid_t, int)> Sender(const WayOut& w) {
    auto sent = std::make_shared<bool>(false);
    return [w, sent](pid_t pid, int ms) {
        if (w.signal != 0 && !*sent && ms >= kSignalMs) {
            *sent = true;
            ::kill(pid, w.signal);
        }
    };
}

std::vector<std::string> Arguments(const WayOut& w, const std::string& display) {
    return {"--display=" + display, w.signal ? "--clock=real" : "--clock=virtual", "--audio=none", "--midi=none",
            "--input=script.txt", "--trace=trace.txt"};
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
        auto args = hardening::ZubiCommand(Arguments(w, "none"));
        if (*device) args.push_back(device);
        const auto run = hardening::RunPlain(args, dir.path(), Sender(w), kLimitMs);
        EXPECT_EQ(run.exitCode, w.exitCode) << w.name << " " << device;
        EXPECT_EQ(hardening::Sounding(dir.Read("trace.txt")), "") << w.name << " " << device;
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
    const auto run =
        hardening::RunOnTerminal(hardening::ZubiCommand(Arguments(w, "terminal")), dir.path(), Sender(w), kLimitMs);
    EXPECT_EQ(run.exitCode, w.exitCode) << w.name;
    EXPECT_EQ(hardening::Sounding(dir.Read("trace.txt")), "") << w.name;
    EXPECT_TRUE(run.terminalModesRestored) << w.name << ": the terminal keeps the game's input modes";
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

}  // namespace
