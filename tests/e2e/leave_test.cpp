// SPDX-License-Identifier: MIT
// A request of the host to leave (the window closed, SIGTERM, SIGHUP) ends
// the program as the player would end it with ESC, so the scores won in the
// run are saved; a program that does not take its way out in time, and a
// second request, get the immediate stop of Ctrl-Break.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "harness/harness.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "shell/startup.h"

namespace {

// SCORES.DAT with five entries of 5 points, so that any game places first.
std::string LowTable() {
    std::string s;
    for (int i = 0; i < 5; ++i) s += std::string("\x05\0\0\0\x03OLD\0", 9);
    return s + std::string(4, '\0');
}

int32_t ScoreAt(const std::string& table, int entry) {
    int32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v * 256 + static_cast<uint8_t>(table[entry * 9 + i]);
    return v;
}
std::string InitialsAt(const std::string& table, int entry) {
    return table.substr(entry * 9 + 5, static_cast<uint8_t>(table[entry * 9 + 4]));
}

struct Leave {
    const char* name;
    std::vector<std::pair<uint64_t, char>> keys;  // tick and key: 'E' Enter, ' ' Space, 'X' Esc, else the letter
    std::vector<uint64_t> requests;               // ticks of the host's requests
    int exitCode;
    bool newEntry;         // SCORES.DAT holds the game's score in first place
    const char* initials;  // ... with these initials
};
void PrintTo(const Leave& l, std::ostream* os) { *os << l.name; }

machine::KeyCode KeyFor(char c) {
    switch (c) {
        case 'E': return *machine::KeyByName("Enter");
        case 'X': return *machine::KeyByName("Esc");
        default: return *machine::KeyForChar(c);
    }
}

class HostLeave : public ::testing::TestWithParam<Leave> {};

TEST_P(HostLeave, EndsAsThePlayerWouldAndKeepsTheScores) {
    const Leave& l = GetParam();
    harness::ScratchDir dir;
    dir.CopyGameData();
    dir.Write("SCORES.DAT", LowTable());
    harness::Pc pc;
    for (const auto& [tick, key] : l.keys) pc.host().KeyAt(tick, KeyFor(key));
    pc.host().onTick = [&](uint64_t tick) {
        for (uint64_t t : l.requests)
            if (t == tick) pc.m().RequestLeave();
    };
    const int code = pc.Run(&shell::Main);
    EXPECT_EQ(code, l.exitCode);
    const std::string table = dir.Read("SCORES.DAT");
    ASSERT_EQ(table.size(), 49u);
    if (l.newEntry) {
        EXPECT_GT(ScoreAt(table, 0), 5);
        EXPECT_EQ(InitialsAt(table, 0), l.initials);
        EXPECT_EQ(ScoreAt(table, 1), 5);
    } else {
        EXPECT_EQ(table, LowTable());
    }
    if (code == 0) {
        EXPECT_NE(pc.host().console.find("Thanks for playing"), std::string::npos);
    }
}

// Ticks: Enter starts a game at 60, Space cuts the theme short at 120, and
// the player then eats dots on his own for the rest of the game.
const Leave kLeaves[] = {
    {"OnTheTitle", {}, {50}, 0, false, ""},
    {"DuringTheTheme", {{60, 'E'}}, {100}, 0, false, ""},
    {"DuringPlay", {{60, 'E'}, {120, ' '}}, {900}, 0, true, ""},
    {"DuringTheInitials", {{60, 'E'}, {120, ' '}, {900, 'X'}, {1000, 'z'}}, {1100}, 0, true, "Z"},
    {"WithAFullEntryOnView",
     {{60, 'E'}, {120, ' '}, {900, 'X'}, {1000, 'a'}, {1070, 'b'}, {1140, 'c'}},
     {1160},
     0,
     true,
     "ABC"},
    {"ASecondRequestStopsAtOnce", {{60, 'E'}, {120, ' '}}, {900, 901}, 255, false, ""},
};

INSTANTIATE_TEST_SUITE_P(Hardening, HostLeave, ::testing::ValuesIn(kLeaves),
                         [](const auto& info) { return std::string(info.param.name); });

// A program that takes no key of the leave is stopped (exit code 255, as
// after Ctrl-Break) three emulated seconds after the request.
TEST(HostLeave, FallsBackToTheImmediateStopWhenTheProgramTakesNoKey) {
    harness::Pc pc;
    uint64_t requested = 0;
    pc.host().onTick = [&](uint64_t tick) {
        if (tick == 100) {
            requested = tick;
            pc.m().RequestLeave();
        }
    };
    const int code = pc.Run([] {
        for (;;) platform::Idle();
    });
    EXPECT_EQ(code, 255);
    const double seconds = static_cast<double>((pc.m().Ticks() - requested) * pc.m().TimerDivisor()) / machine::kPitHz;
    EXPECT_NEAR(seconds, 3.0, 0.1);
}

// A game left to itself dies three times; a request at any moment of it,
// through the death sequences and the pause on "GAME OVER", ends the run
// in order.
TEST(HostLeave, EndsInOrderAtAnyMomentOfAGame) {
    for (uint64_t at = 200; at < 12000; at += 97) {
        harness::ScratchDir dir;
        dir.CopyGameData();
        dir.Write("SCORES.DAT", LowTable());
        harness::Pc pc;
        pc.host().KeyAt(60, KeyFor('E'));
        pc.host().KeyAt(120, KeyFor(' '));
        pc.host().onTick = [&](uint64_t tick) {
            if (tick == at) pc.m().RequestLeave();
        };
        EXPECT_EQ(pc.Run(&shell::Main), 0) << "a request at tick " << at;
        EXPECT_EQ(dir.Read("SCORES.DAT").size(), 49u) << "a request at tick " << at;
    }
}

}  // namespace
