// SPDX-License-Identifier: MIT
// The level table, the scatter and chase timetable and the walk through it.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/gamestate.h"
#include "game/levels.h"

namespace {

using namespace game;

// The table as the game's design fixes it: fruit tile, fruit score, phase
// count, fright time, fright blink time, for levels 1 to 21.
constexpr uint16_t kDesigned[21][5] = {
    {56, 100, 6, 1320, 600},  {57, 300, 5, 1200, 600},  {58, 500, 5, 1080, 600},  {58, 500, 5, 960, 600},
    {59, 700, 4, 840, 600},   {59, 700, 4, 1320, 600},  {60, 1000, 4, 840, 600},  {60, 1000, 4, 840, 600},
    {61, 2000, 4, 480, 360},  {61, 2000, 4, 1200, 600}, {62, 3000, 4, 840, 600},  {62, 3000, 4, 480, 360},
    {63, 5000, 4, 480, 360},  {63, 5000, 4, 960, 600},  {63, 5000, 4, 480, 360},  {63, 5000, 4, 480, 360},
    {63, 5000, 4, 0, 0},      {63, 5000, 4, 480, 360},  {63, 5000, 4, 0, 0},      {63, 5000, 4, 0, 0},
    {63, 5000, 5, 0, 0},
};

TEST(LevelTable, EveryRowAsDesigned) {
    for (uint16_t level = 1; level <= 21; ++level) {
        const LevelRow& row = LevelRowFor(level);
        const uint16_t* want = kDesigned[level - 1];
        SCOPED_TRACE(level);
        EXPECT_EQ(row.FruitTile, want[0]);
        EXPECT_EQ(row.FruitScore, want[1]);
        EXPECT_EQ(row.PhaseCount, want[2]);
        EXPECT_EQ(row.FrightTime, want[3]);
        EXPECT_EQ(row.FrightBlinkTime, want[4]);
    }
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
    const std::vector<std::pair<int, int>> levels2to4{{Scatter, 420}, {Chase, 1200}, {Scatter, 420},
                                                      {Chase, 1200},  {Scatter, 300}, {Chase, 65535},
                                                      {Scatter, 1},   {Chase, 1},     {Chase, 1}};
    const std::vector<std::pair<int, int>> fromLevel5{{Scatter, 300}, {Chase, 1200}, {Scatter, 300},
                                                      {Chase, 1200},  {Scatter, 300}, {Chase, 65535},
                                                      {Scatter, 1},   {Chase, 1},     {Chase, 1}};
    EXPECT_EQ(Walk(1, 10), level1);
    for (uint16_t level : {2, 3, 4}) EXPECT_EQ(Walk(level, 9), levels2to4) << level;
    // The uncapped level chooses the row: level 40 is past the table's end.
    for (uint16_t level : {5, 20, 21, 40}) EXPECT_EQ(Walk(level, 9), fromLevel5) << level;
    EXPECT_EQ(ScheduleIndex, 7);
}

}  // namespace
