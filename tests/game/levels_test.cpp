// SPDX-License-Identifier: MIT
// The level table, the scatter and chase timetable and the walk through it.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "support/gamestate.h"
#include "game/levels.h"
#include "game/bonus.h"
#include "game/ghosts.h"
#include "game/maze.h"
#include "game/play_world.h"
#include "game/player.h"
#include "harness/harness.h"

namespace {

using namespace game;

// The levels as the game's design fixes them: fruit tile, fruit score,
// fright time and fright blink time, for levels 1 to 21.
constexpr uint16_t kDesigned[21][4] = {
    {56, 100, 1320, 600}, {57, 300, 1200, 600}, {58, 500, 1080, 600}, {58, 500, 960, 600},  {59, 700, 840, 600},
    {59, 700, 1320, 600}, {60, 1000, 840, 600}, {60, 1000, 840, 600}, {61, 2000, 480, 360}, {61, 2000, 1200, 600},
    {62, 3000, 840, 600}, {62, 3000, 480, 360}, {63, 5000, 480, 360}, {63, 5000, 960, 600}, {63, 5000, 480, 360},
    {63, 5000, 480, 360}, {63, 5000, 0, 0},     {63, 5000, 480, 360}, {63, 5000, 0, 0},     {63, 5000, 0, 0},
    {63, 5000, 0, 0},
};

// Whether a frightened ghost shows the flashing pictures.
bool Flashing(const Ghost& g) { return GhostTile(g) == 2 * g.Heading + g.AnimStep / 4 + FlashingTiles; }

// Each level plays its row: the fruit it shows and what eating it is worth,
// how long a power pellet frightens the ghosts, and from when on a
// frightened ghost flashes.
TEST(LevelTable, EachLevelPlaysItsRow) {
    harness::ScratchDir dir;
    dir.CopyGameData();
    harness::Pc pc;
    pc.Run([&] {
        play_world::SetUpPlay();
        const PelletEntry& pellet = PelletTable[0];
        for (uint16_t level = 1; level <= 22; ++level) {
            const uint16_t* want = kDesigned[std::min<uint16_t>(level, 21) - 1];
            SCOPED_TRACE(level);
            Level = level;
            TableLevel = TableLevelFor(level);

            ShowFruit();
            EXPECT_EQ(Bonus.sprite->tile, want[0]);
            Score = 0;
            Player.sprite->x = static_cast<int16_t>(Bonus.sprite->x + 1);
            Player.sprite->y = static_cast<int16_t>(Bonus.sprite->y + 1);
            CheckCollisions();
            EXPECT_EQ(Score, want[1]);

            MazeGrid[pellet.column + MazeColumns * pellet.row] = PelletCell;
            Player.sprite->x = pellet.x;
            Player.sprite->y = pellet.y;
            Player.Heading = Player.RequestedDirection = Left;
            PlayerStep();
            Ghost& outside = *GhostList;
            ASSERT_FALSE(outside.InHouse);
            EXPECT_EQ(outside.Mode, Frightened);
            EXPECT_EQ(outside.FrightLeft, want[2]);
            EXPECT_EQ(FrightTimer, want[2]);

            int lastFlash = -1;
            for (int left = 0; left <= want[2]; ++left) {
                outside.FrightLeft = static_cast<int16_t>(left);
                if (Flashing(outside)) lastFlash = left;
            }
            if (want[3] == 0) {
                EXPECT_EQ(lastFlash, -1);
            } else {
                EXPECT_LT(lastFlash, want[3]);
                EXPECT_GE(lastFlash, want[3] - 128);
            }
        }
    });
}

TEST(LevelTable, LevelsFrom21OnPlayLikeLevel21) {
    for (uint16_t level : {21, 22, 40, 1000, 65535}) {
        EXPECT_EQ(TableLevelFor(level), 21) << level;
        EXPECT_EQ(&LevelRowFor(level), &LevelTable[20]) << level;
    }
    EXPECT_EQ(TableLevelFor(20), 20);
}

// Walks the schedule of a level from its start, as the play loop does, and
// answers each entry loaded: (mode, duration).
std::vector<std::pair<int, int>> Walk(uint16_t level, int loads) {
    Level = level;
    ScheduleIndex = 0;
    std::vector<std::pair<int, int>> seen;
    for (int i = 0; i < loads; ++i) {
        NextScheduleEntry();
        seen.emplace_back(ScheduledMode, ScheduleTimer);
    }
    return seen;
}

TEST(ModeSchedule, EachLevelGroupWalksItsOwnRowAndStaysOnTheLast) {
    const std::vector<std::pair<int, int>> level1{{Scatter, 420}, {Chase, 1200}, {Scatter, 420}, {Chase, 1200},
                                                  {Scatter, 300}, {Chase, 1200}, {Scatter, 300}, {Chase, 1},
                                                  {Chase, 1},     {Chase, 1}};
    const std::vector<std::pair<int, int>> levels2to4{{Scatter, 420}, {Chase, 1200},  {Scatter, 420},
                                                      {Chase, 1200},  {Scatter, 300}, {Chase, 65535},
                                                      {Scatter, 1},   {Chase, 1},     {Chase, 1}};
    const std::vector<std::pair<int, int>> fromLevel5{{Scatter, 300}, {Chase, 1200},  {Scatter, 300},
                                                      {Chase, 1200},  {Scatter, 300}, {Chase, 65535},
                                                      {Scatter, 1},   {Chase, 1},     {Chase, 1}};
    EXPECT_EQ(Walk(1, 10), level1);
    for (uint16_t level : {2, 3, 4}) EXPECT_EQ(Walk(level, 9), levels2to4) << level;
    // The uncapped level chooses the row: level 40 is past the table's end.
    for (uint16_t level : {5, 20, 21, 40}) EXPECT_EQ(Walk(level, 9), fromLevel5) << level;
    EXPECT_EQ(ScheduleIndex, 7);
}

}  // namespace
