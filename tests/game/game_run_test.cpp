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
#include "shell/title.h"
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

machine::KeyCode Key(const char* name) { return *machine::KeyByName(name); }

struct GameResult {
    int32_t score = 0;
    uint16_t level = 0;
    std::string page;
};

// Plays a game with keys at the given ticks; ESC at `escTick` ends it.
GameResult PlayWithKeys(const std::vector<std::pair<uint64_t, const char*>>& keys, uint64_t escTick) {
    harness::ScratchDir dir;
    dir.CopyGameData();
    harness::Pc pc;
    for (const auto& [tick, name] : keys) pc.host().KeyAt(tick, Key(name));
    pc.host().KeyAt(escTick, Key("Esc"));
    GameResult result;
    pc.Run([&] {
        StartGame();
        PlayGame();
        result.score = Score;
        result.level = Level;
        const uint8_t* page = platform::TextPage();
        result.page.assign(reinterpret_cast<const char*>(page), 16000);
        support::StopTimer();
    });
    shell::MapBlock = shell::MapTilesBlock = shell::SpritesBlock = support::DataBlock();
    return result;
}

TEST(GameRun, TheSameKeysGiveTheSameGame) {
    const std::vector<std::pair<uint64_t, const char*>> keys{
        {900, "Up"}, {1300, "Left"}, {1700, "Down"}, {2100, "Right"}, {2500, "Up"},
        {2900, "a"}, {3300, "s"}, {3700, "d"}, {4100, "w"}, {4500, "Left"}};
    const GameResult first = PlayWithKeys(keys, 5200);
    const GameResult second = PlayWithKeys(keys, 5200);
    EXPECT_GT(first.score, 100);
    EXPECT_EQ(first.score, second.score);
    EXPECT_TRUE(first.page == second.page) << "the text pages differ";
    // A different script is a different game.
    const GameResult other = PlayWithKeys({{900, "Down"}, {1300, "Right"}}, 5200);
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
    pc.Run([&] {
        StartGame();
        PlayGame();
    });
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
