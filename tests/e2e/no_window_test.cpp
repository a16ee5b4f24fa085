// SPDX-License-Identifier: MIT
// A window only where one can be seen: a display that cannot be reached and
// SDL's drivers that draw into memory count as no window; the run goes to
// the terminal, or to nothing, says so on a line of its own and never wakes
// the host in a loop.  A run that nothing could ever show or press a key in
// is refused.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/hardening.h"
#include "harness/harness.h"
#include "host/run/options.h"

namespace {

// Sets an environment variable for the scope (unset: nullptr).
class Env {
public:
    Env(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~Env() {
        if (had_) ::setenv(name_, old_.c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

struct NoWindow {
    const char* name;
    const char* display;      // DISPLAY
    const char* videoDriver;  // SDL_VIDEODRIVER
    const char* option;       // --display=...
    const char* line;         // what standard error says; "" nothing
};
void PrintTo(const NoWindow& n, std::ostream* os) { *os << n.name; }

const NoWindow kNoWindows[] = {
    {"UnreachableDisplay", ":4242", nullptr, "",
     "zubi: no window: cannot open display :4242; playing in the terminal\r\n"},
    {"UnreachableDisplayAskedFor", ":4242", nullptr, "--display=window",
     "zubi: no window: cannot open display :4242; playing in the terminal\r\n"},
    {"OffscreenDriver", ":4242", "offscreen", "--display=window",
     "zubi: no window: SDL's offscreen video driver shows nothing; playing in the terminal\r\n"},
    {"DummyDriver", ":4242", "dummy", "",
     "zubi: no window: SDL's dummy video driver shows nothing; playing in the terminal\r\n"},
    {"NoDisplayNamed", nullptr, nullptr, "", ""},
};

// SDL's video start-up (D-Bus, X) keeps memory to the end on purpose.
class LeaksOff {
public:
    LeaksOff() : previous_(hardening::LeakChecksOff()) {}
    ~LeaksOff() { ::setenv("ASAN_OPTIONS", previous_.c_str(), 1); }

private:
    std::string previous_;
};

class NoWindowHere : public ::testing::TestWithParam<NoWindow> {};

// On a terminal the picture goes there, and the line says why.
TEST_P(NoWindowHere, PlaysInTheTerminal) {
    const NoWindow& n = GetParam();
    Env display("DISPLAY", n.display), wayland("WAYLAND_DISPLAY", nullptr), driver("SDL_VIDEODRIVER", n.videoDriver);
    LeaksOff leaks;
    harness::ScratchDir dir;
    dir.CopyGameData();
    dir.Write("script.txt", "100 Esc\n");
    std::vector<std::string> args{"--clock=virtual", "--audio=none", "--midi=none", "--input=script.txt"};
    if (*n.option) args.push_back(n.option);
    const auto run = hardening::RunOnTerminal(hardening::ZubiCommand(args), dir.path(), nullptr, 20000);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find("\x1b[?1049h"), std::string::npos) << "the picture was not drawn in the terminal";
    if (*n.line) {
        EXPECT_NE(run.output.find(n.line), std::string::npos) << run.output.substr(0, 400);
        EXPECT_EQ(run.output.find("no window"), run.output.rfind("no window")) << "said more than once";
    } else {
        EXPECT_EQ(run.output.find("no window"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Hardening, NoWindowHere, ::testing::ValuesIn(kNoWindows),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a terminal the run has no picture; with the real clock it is
// paced and wakes the host a few dozen times a second, not a thousand.
TEST(NoWindowHere, AFailedWindowDoesNotWakeTheHostInALoop) {
    Env display("DISPLAY", ":4242"), wayland("WAYLAND_DISPLAY", nullptr), driver("SDL_VIDEODRIVER", nullptr);
    LeaksOff leaks;
    harness::ScratchDir dir;
    dir.CopyGameData();
    dir.Write("script.txt", "# the title screen waits\n");
    long first = -1, last = -1;
    auto switches = [](pid_t pid) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        long total = 0;
        while (std::getline(status, line))
            if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:"))
                total += std::stol(line.substr(line.find(':') + 1));
        return total;
    };
    const auto run = hardening::RunPlain(
        hardening::ZubiCommand(
            {"--display=window", "--clock=real", "--audio=none", "--midi=none", "--input=script.txt"}),
        dir.path(),
        [&](pid_t pid, int ms) {
            if (ms >= 1000 && first < 0) first = switches(pid);
            if (ms >= 3000 && last < 0) {
                last = switches(pid);
                ::kill(pid, SIGTERM);
            }
        },
        20000);
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_GE(first, 0);
    ASSERT_GE(last, first);
    EXPECT_LT((last - first) / 2, 100) << "wake-ups a second";
}

// Nothing to show it and nothing to press a key: the run is refused with the
// usage code at once, help and all.
TEST(NoWindowHere, ARunNobodyCanPlayIsRefused) {
    Env display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr);
    harness::ScratchDir dir;
    dir.CopyGameData();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--clock=real", "--audio=none"},
          std::vector<std::string>{"--display=none", "--clock=real", "--audio=none", "/?"}}) {
        const auto run = hardening::RunPlain(hardening::ZubiCommand(args), dir.path(), nullptr, 10000);
        ASSERT_EQ(run.exitCode, host::kBadOptionExit) << args[0];
        const harness::Process p = harness::RunZubi(args, dir.path());
        EXPECT_NE(p.err.find("zubi: nothing can show this run or take its keys"), std::string::npos) << p.err;
        EXPECT_EQ(p.out, "");
    }
    // An unattended run with a safety stop is fine.
    const auto run = hardening::RunPlain(
        hardening::ZubiCommand({"--display=none", "--clock=real", "--audio=none", "--max-ticks=100"}), dir.path(),
        nullptr, 10000);
    EXPECT_EQ(run.exitCode, 255);
}

}  // namespace
