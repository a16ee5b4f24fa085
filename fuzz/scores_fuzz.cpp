// SPDX-License-Identifier: MIT
// SCORES.DAT through LoadScores, DrawHighScoreList and InsertScore (with the
// initials typed), then SaveScores: a saved table reads back as it was.
#include <algorithm>
#include <cstdint>

#include "common/fuzz_pc.h"
#include "common/program.h"
#include "shell/scores.h"
#include "shell/title.h"
#include "support/assets.h"
#include "support/datafile.h"
#include "support/gamestate.h"
#include "support/timer.h"
#include "video/video.h"

namespace {

// Loads the input as a score file, draws the list and inserts three scores, checking after each
// insert that the high score matches the first entry. The table is then saved and loaded into a
// second one, which this comparison holds against the first field by field. Fonts, tiles and the
// timer are set up beforehand, as the body draws and waits for typed initials.
bool SameTable(const shell::ScoreTable& a, const shell::ScoreTable& b) {
    for (int i = 0; i < 5; ++i) {
        const shell::ScoreEntry& x = a.entries[i];
        const shell::ScoreEntry& y = b.entries[i];
        if (x.score != y.score || x.isDefault != y.isDefault || !(x.initials == y.initials)) return false;
    }
    return a.lastScore == b.lastScore;
}

// A fuzzed file can hold the largest score, where adding one would be signed overflow; such a
// score stays as it is.
int32_t Above(int32_t score) { return score == INT32_MAX ? score : score + 1; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("SCORES.DAT", data, size);
    fuzz::RunSetup setup;
    setup.commandTail = "/auto";
    // The five keys repeat in turn, so Enter comes up on every fifth tick.
    setup.keys = {fuzz::Key("a"), fuzz::Key("Z"), fuzz::Key("7"), fuzz::Key("Left"), fuzz::Key("Enter")};
    const int code = fuzz::RunProgram(setup, [] {
        fuzz::StartServices();
        support::LoadDataFile(shell::MapBlock, "MAP");
        support::LoadDataFile(shell::MapTilesBlock, "MAPTILES");
        support::LoadDataFile(shell::SpritesBlock, "SPRITES");
        video::TileSheet = &shell::SpritesBlock;
        shell::GameFont = video::LoadFont("FONTS");
        shell::Scores = {};
        shell::LoadScores(shell::Scores);
        support::StartTimer();
        support::StepTicks = support::TicksForRate(120);
        video::EnterGraphicsMode();
        video::ClearScreen(0);
        shell::DrawHighScoreList();
        // A game that ties the best, one that beats the last place, one of 0.
        for (int32_t score : {shell::Scores.entries[0].score, Above(shell::Scores.entries[4].score), 0}) {
            // All three scores were read before the first insert, so the second is one above the
            // last place of the table as loaded, whatever the tie has moved.
            game::Score = score;
            shell::InsertScore(shell::Scores);
            if (game::HighScore != shell::Scores.entries[0].score) fuzz::Fail("HighScore is not the best entry");
            shell::DrawHighScoreList();
        }
        shell::SaveScores(shell::Scores);
        shell::ScoreTable again;
        shell::LoadScores(again);
        if (!SameTable(again, shell::Scores)) fuzz::Fail("the saved table reads back otherwise");
    });
    fuzz::ExpectNamedExit(code);
    return 0;
}
