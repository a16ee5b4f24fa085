// SPDX-License-Identifier: MIT
// A score that places: the table moves down and the initials dialog asks
// for up to three characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/play_world.h"
#include "harness/harness.h"
#include "machine/keyboard.h"
#include "shell/scores.h"
#include "shell/title.h"
#include "support/console.h"
#include "support/gamestate.h"

namespace {

using play_world::LeftmostOf;

// One-character names go through KeyForChar, longer ones such as "Enter" through KeyByName. The
// result is dereferenced at once, so a test must use names that the lookup knows.
machine::KeyCode Key(const std::string& name) {
    if (name.size() == 1) return *machine::KeyForChar(name[0]);
    return *machine::KeyByName(name);
}

struct Typing {
    const char* what;
    std::vector<std::string> keys;  // typed together, once the dialog waits
    const char* initials;
    friend void PrintTo(const Typing& c, std::ostream* os) { *os << c.what; }
};

class Initials : public testing::TestWithParam<Typing> {
protected:
    Initials() { dir.CopyGameData(); }
    harness::ScratchDir dir;
};

TEST_P(Initials, TypedAsAsked) {
    const Typing& c = GetParam();
    harness::Pc pc;
    // Both flags start at the failing value, so a run that stops before it reaches the checks
    // cannot pass.
    bool leftOver = true;
    bool dialogShown = false;
    uint64_t typedAt = 0;
    // InsertScore returns only when the entry is over, so the dialog has to be looked at from the
    // tick hook, at the tick the keys are typed. typedAt stays 0 until the run sets it.
    pc.host().onTick = [&](uint64_t tick) {
        if (tick == typedAt) dialogShown = LeftmostOf(14, 20, 18, 66, 23) >= 0 && LeftmostOf(11, 20, 27, 66, 38) >= 0;
    };
    pc.Run([&] {
        play_world::SetUpPlay();
        shell::SetDefaultScores(shell::Scores);
        game::Score = 45000;
        // Typed during the last moments of the game: never seen.
        pc.m().keyboard().Push(Key("q"));
        // The 20 ticks leave InsertScore time to discard the "q" and draw the dialog. All keys
        // share one tick, so leftOver tells whether those behind the end of the entry were dropped
        // too.
        typedAt = pc.m().Ticks() + 20;
        for (const std::string& k : c.keys) pc.host().KeyAt(typedAt, Key(k));
        shell::InsertScore(shell::Scores);
        leftOver = support::KeyPressed();
    });
    EXPECT_TRUE(dialogShown);
    EXPECT_FALSE(leftOver);
    const shell::ScoreEntry* e = shell::Scores.entries;
    // 45000 lies between 80000 and 40000, so it takes entry 1: TRE moves from 1 to 2, 10000 from 3
    // to 4, and 5000 falls out.
    EXPECT_EQ(e[1].score, 45000);
    EXPECT_EQ(e[1].isDefault, 0);
    EXPECT_EQ(e[1].initials, c.initials);
    EXPECT_EQ(e[0].initials, "KES");
    EXPECT_EQ(e[2].initials, "TRE");
    EXPECT_EQ(e[4].score, 10000);
    EXPECT_EQ(shell::Scores.lastScore, 45000);
    EXPECT_EQ(game::HighScore, 80000);
}

// An arrow key arrives as a 0 and then its scan code. The 0 is ignored, and 72, 75 and 80 are the
// characters H, K and P.
INSTANTIATE_TEST_SUITE_P(
    Cases, Initials,
    testing::Values(Typing{"three_letters_end_the_entry", {"x", "Y", "z", "w", "Enter"}, "XYZ"},
                    Typing{"enter_after_two", {"a", "b", "Enter", "c"}, "AB"},
                    Typing{"enter_at_once", {"Enter", "a"}, ""}, Typing{"esc_at_once", {"Esc"}, ""},
                    Typing{"digits_and_blanks", {"7", "Space", "9"}, "7 9"},
                    Typing{"punctuation_and_backspace_ignored", {"!", "a", "Backspace", "-", "b", "Esc"}, "AB"},
                    Typing{"arrows_give_their_scan_codes", {"Up", "Left", "Down"}, "HKP"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(InsertScore, AScoreThatDoesNotPlaceAsksNothing) {
    harness::ScratchDir dir;
    dir.CopyGameData();
    harness::Pc pc;
    pc.Run([&] {
        play_world::SetUpPlay();
        shell::SetDefaultScores(shell::Scores);
        game::Score = 5000;  // equal to the last entry
        // A value that is in no table: the high score must be taken from entry 0 even when the new
        // score does not place.
        game::HighScore = 123;
        const uint64_t t = pc.m().Ticks();
        shell::InsertScore(shell::Scores);
        // Less than two ticks may pass, which leaves no room for a dialog that waits for keys.
        EXPECT_LT(pc.m().Ticks(), t + 2);
        EXPECT_EQ(shell::Scores.lastScore, 5000);
        EXPECT_EQ(shell::Scores.entries[4].initials, "EMS");
        EXPECT_EQ(game::HighScore, 80000);
        game::Score = 0;
        shell::InsertScore(shell::Scores);
        EXPECT_EQ(shell::Scores.lastScore, 0);
    });
}

TEST(InsertScore, TheBestScoreBecomesTheHighScoreAndKeepsItsTypedPace) {
    harness::ScratchDir dir;
    dir.CopyGameData();
    harness::Pc pc;
    pc.Run([&] {
        play_world::SetUpPlay();
        shell::SetDefaultScores(shell::Scores);
        game::Score = 80001;
        const uint64_t t = pc.m().Ticks();
        for (const char* k : {"a", "b", "c"}) pc.host().KeyAt(t + 10, Key(k));
        shell::InsertScore(shell::Scores);
        // Three pauses of 30 steps and the display of 120 steps, at two
        // ticks a step.
        EXPECT_GE(pc.m().Ticks(), t + 10 + 2 * (3 * 30 + 120));
        // 2 * (3 * 30 + 120) is 420 ticks, so the call has to end from t + 430 to t + 439.
        EXPECT_LT(pc.m().Ticks(), t + 10 + 2 * (3 * 30 + 120) + 10);
        EXPECT_EQ(shell::Scores.entries[0].initials, "ABC");
        EXPECT_EQ(shell::Scores.entries[1].score, 80000);
        EXPECT_EQ(game::HighScore, 80001);
        EXPECT_GE(LeftmostOf(15, 30, 59, 56, 64), 0);  // the initials on view
    });
}

}  // namespace
