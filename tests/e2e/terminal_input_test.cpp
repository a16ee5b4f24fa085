// SPDX-License-Identifier: MIT
// Whatever is typed or pasted on the terminal, the terminal front end goes on
// reading keys: sequences the key decoder cannot take are dropped, and the
// keys after them still count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/harness.h"
#include "e2e/hardening.h"

namespace {

// CSI sequences with an intermediate byte, one of them split by the wait
// between two reads, and an Alt-prefixed one that leaves "[ A" behind.
const std::vector<std::string> kHostile = {
    "\x1b[/D", "\x1b[ A", "\x1b[!D", "\x1b[$D", "\x1b[1;5 B", "\x1b[? C", "\x9b Z", "\x1b\x1b[ A[ A", "\x1b[#", "H",
};

struct Typed {
    int ms;
    std::string bytes;
};

// Types each text once its time has come.
std::function<std::string(int)> Typist(std::vector<Typed> typed) {
    auto next = std::make_shared<size_t>(0);
    return [typed, next](int ms) {
        std::string out;
        for (; *next < typed.size() && typed[*next].ms <= ms; ++*next) out += typed[*next].bytes;
        return out;
    };
}

struct Case {
    const char* name;
    std::vector<Typed> typed;  // the hostile bytes are typed at 1000 ms, 100 ms apart
    int exitCode;
};

TEST(TerminalInput, HostileBytesAreDroppedAndTheKeysAfterThemCount) {
    const Case cases[] = {
        // Esc on the title ends the program.
        {"OnTheTitle", {{3000, "\x1b"}}, 0},
        // Enter starts the theme; Ctrl-C during it stops the program.
        {"DuringTheTheme", {{500, "\r"}, {3000, "\x03"}}, 255},
    };
    for (const Case& c : cases) {
        harness::ScratchDir dir;
        dir.CopyGameData();
        std::vector<Typed> typed = c.typed;
        for (size_t i = 0; i < kHostile.size(); ++i) typed.push_back({1000 + 100 * static_cast<int>(i), kHostile[i]});
        std::sort(typed.begin(), typed.end(), [](const Typed& a, const Typed& b) { return a.ms < b.ms; });
        const auto run =
            hardening::TypeOnTerminal(hardening::ZubiCommand({"--display=terminal", "--clock=real", "--audio=none",
                                                              "--midi=none", "--trace=trace.txt"}),
                                      dir.path(), Typist(typed), 20000);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(hardening::Sounding(dir.Read("trace.txt")), "") << c.name;
        EXPECT_TRUE(run.terminalModesRestored) << c.name;
    }
}

}  // namespace
