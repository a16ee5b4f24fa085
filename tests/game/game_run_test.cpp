// SPDX-License-Identifier: MIT
// Whole games on the virtual PC: the pace of the cycle loop, a cleared
// maze, and the same keys giving the same game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/bonus.h"
#include "game/ghosts.h"
#include "game/levels.h"
#include "game/playloop.h"
#include "game_fixture.h"
#include "machine/keyboard.h"
#include "shell/scores.h"
#include "support/assets.h"
#include "support/timer.h"
#include "video/font.h"
#include "video/mode.h"

namespace {

using namespace game;

// What start-up does before the title screen: the data, the figures, the
// pellets' refresh points, the fast timer.  No sound device.
void StartGame() {
    support::InitTimer();
    video::InitVideo();
    video::EnterGraphicsMode();
    video::ClearScreen(0);
    support::LoadDataFile(shell::MapBlock, "MAP");
    support::LoadDataFile(shell::MapTilesBlock, "MAPTILES");
    support::LoadDataFile(shell::SpritesBlock, "SPRITES");
    video::TileSheet = &shell::SpritesBlock;
    shell::GameFont = video::LoadFont("FONTS");
    shell::SetDefaultScores(shell::Scores);
    DecodeMap();
    RandSeed = 0;
    CreateGhosts();
    Level = 1;
    ResetGhosts();
    CreatePlayer();
    CreateBonus();
    for (const PelletEntry& p : PelletTable) video::AddRefreshPoint(video::RefreshList, p.x, p.y);
    support::StartTimer();
    support::StepTicks = support::TicksForRate(120);
    HighScore = shell::Scores.entries[0].score;
    SoundOn = false;
    JoystickOn = false;
}

// The built game, run as a user would: the title screen, ENTER, the theme
// cut short with SPACE, keys, ESC to end the game and ESC to leave.
struct ZubiRun {
    int exitCode = -1;
    int32_t lastScore = -1;
    std::string page;  // the text page at tick 5000, in play
};

ZubiRun RunScript(const std::string& script) {
    harness::ScratchDir dir;
    dir.CopyGameData();
    dir.Write("keys.txt", script);
    const harness::Process p = harness::RunZubi(
        {"--input=keys.txt", "--max-ticks=40000", "--snap=5000:play.bin", "--audio=none", "--midi=none"}, dir.path());
    ZubiRun run;
    run.exitCode = p.exitCode;
    const std::string scores = dir.Read("SCORES.DAT");
    if (scores.size() == 49) {
        uint32_t v = 0;
        for (int i = 48; i >= 45; --i) v = (v << 8) | static_cast<uint8_t>(scores[static_cast<size_t>(i)]);
        run.lastScore = static_cast<int32_t>(v);
    }
    run.page = dir.Read("play.bin");
    return run;
}

TEST(GameRun, TheSameKeysGiveTheSameGame) {
    const std::string script =
        "100 Enter\n400 Space\n700 Up\n1060 Left\n1700 Down\n2100 Right\n2500 Up\n"
        "2900 a\n3300 s\n3700 d\n4100 w\n4500 Left\n6000 Esc\n6400 Esc\n";
    const ZubiRun first = RunScript(script);
    const ZubiRun second = RunScript(script);
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_GT(first.lastScore, 100);
    EXPECT_EQ(first.lastScore, second.lastScore);
    EXPECT_EQ(first.page.size(), 16000u);
    EXPECT_TRUE(first.page == second.page) << "the text pages differ";
    // Other keys, another game.
    const ZubiRun other = RunScript("100 Enter\n400 Space\n700 Down\n1060 Right\n6000 Esc\n6400 Esc\n");
    EXPECT_FALSE(other.page == first.page);
}

// A game in which every level below `target` is cleared at once: the dots
// are declared eaten while the level stands at "READY!".  (On the virtual
// clock ticks arrive only while the program waits, never inside a step.)
// `watch` sees every tick of the target level.
void PlayToLevel(uint16_t target, const std::function<void(uint64_t)>& watch) {
    harness::ScratchDir dir;
    dir.CopyGameData();
    harness::Pc pc;
    pc.host().onTick = [&](uint64_t tick) {
        if (Player.sprite == nullptr || Lives == 0) return;
        if (Level < target) DotsLeft = 0;
        else watch(tick);
    };
    pc.host().BreakAt(gametest::kSafetyTicks);
    EXPECT_EQ(pc.Run([&] {
        StartGame();
        PlayGame();
    }),
              0);
    shell::MapBlock = shell::MapTilesBlock = shell::SpritesBlock = support::DataBlock();
}

// The player's movements a second on a level: it sets off to the left from
// its start, one pixel per movement.
double MovementsPerSecond(uint16_t level) {
    int moves = 0;
    uint64_t firstMove = 0, lastMove = 0;
    int16_t lastX = PlayerStartX;
    PlayToLevel(level, [&](uint64_t tick) {
        if (Player.sprite->x == lastX) return;
        EXPECT_EQ(Player.sprite->x, lastX - 1);
        if (moves == 0) firstMove = tick;
        lastMove = tick;
        lastX = Player.sprite->x;
        if (++moves == 10) Lives = 0;  // enough: the game ends
    });
    EXPECT_EQ(moves, 10);
    return (moves - 1) * 240.0 / static_cast<double>(lastMove - firstMove);
}

TEST(GameRun, MovementsASecondFollowTheLevel) {
    EXPECT_DOUBLE_EQ(MovementsPerSecond(1), 20.0);
    EXPECT_DOUBLE_EQ(MovementsPerSecond(2), 24.0);
    EXPECT_DOUBLE_EQ(MovementsPerSecond(5), 30.0);
}

TEST(GameRun, ClearedMazeFlashesThreeTimesAndTheNextLevelShowsItsIcon) {
    // A wall pixel of the maze, found when level 1 is set up (not in the
    // picture's first byte, which the flash leaves alone).
    int wx = -1, wy = -1;
    std::vector<std::pair<uint64_t, bool>> runs;  // (tick, whitened) at every change
    bool sawLevel2 = false;
    PlayToLevel(1, [&](uint64_t tick) {
        if (Level == 1 && wx < 0) {
            for (int y = 1; y < 93 && wx < 0; ++y)
                for (int x = 0; x < 85 && wx < 0; ++x)
                    if ((gametest::ScreenPixel(x, y) & 3) == 1) wx = x, wy = y;
            ASSERT_GE(wx, 0);
            DotsLeft = 0;  // the maze is cleared
        }
        if (Level == 1) {
            const bool white = (gametest::ScreenPixel(wx, wy) & 7) == 7;
            if (runs.empty() || runs.back().second != white) runs.emplace_back(tick, white);
        } else if (!sawLevel2 && Level == 2) {
            sawLevel2 = true;
            EXPECT_TRUE(gametest::ShowsTile5(78, 94, LevelRowFor(2).FruitTile));
            EXPECT_TRUE(gametest::ShowsTile5(72, 94, LevelRowFor(1).FruitTile));
            Lives = 0;
        }
    });
    // Own colours, then white and back three times, each for 30 steps.
    ASSERT_EQ(runs.size(), 7u);
    for (size_t i = 1; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].second, i % 2 == 1);
        if (i > 1) {
            EXPECT_EQ(runs[i].first - runs[i - 1].first, 60u) << i;
        }
    }
    EXPECT_TRUE(sawLevel2);
}

}  // namespace
