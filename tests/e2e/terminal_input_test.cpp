// SPDX-License-Identifier: MIT
// Whatever is typed or pasted on the terminal, the terminal front end goes on
// reading keys: sequences the key decoder cannot take are dropped, and the
// keys after them still count.
#include <gtest/gtest.h>

#include <sstream>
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

// Keys typed while the title animates all reach the machine, in their order,
// however they fall against the slots the ticks are delivered in: one at a
// time, two and three in one read, and pauses of every length between them.
TEST(TerminalInput, EveryKeyTypedWhileTheTitleAnimatesArrives) {
    harness::ScratchDir dir;
    dir.CopyGameData();
    std::vector<Typed> typed;
    std::string expected;
    int ms = 800;
    for (int i = 0; i < 60; ++i) {
        std::string burst;
        for (int k = 0; k <= i % 3; ++k) burst += static_cast<char>('0' + (i * 7 + k) % 10);
        typed.push_back({ms, burst});
        expected += burst;
        ms += 7 + (i * 13) % 41;  // 7 to 47 ms apart: within a slot and across slots
    }
    typed.push_back({ms + 500, "\x1b"});
    const auto run =
        hardening::TypeOnTerminal(hardening::ZubiCommand({"--display=terminal", "--clock=real", "--audio=none",
                                                          "--midi=none", "--record=keys.txt"}),
                                  dir.path(), Typist(typed), 20000);
    EXPECT_EQ(run.exitCode, 0);
    std::istringstream record(dir.Read("keys.txt"));
    std::string line, got;
    while (std::getline(record, line)) {
        const size_t blank = line.find(' ');
        if (line.empty() || line[0] == '#' || blank == std::string::npos) continue;
        const std::string name = line.substr(blank + 1);
        if (name.size() == 1) got += name;
    }
    EXPECT_EQ(got, expected);
}

}  // namespace
