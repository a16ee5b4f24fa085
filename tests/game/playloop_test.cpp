// SPDX-License-Identifier: MIT
// The play loop's own rules: the level icons, the pellet blinking, the
// ghosts' release timer, the timers of fright and schedule, and the flash.
#include <gtest/gtest.h>

#include "game/levels.h"
#include "game/playloop.h"
#include "game_fixture.h"

namespace {

using namespace game;
using gametest::WithPlayer;

TEST(LevelIcons, NineAtMostWithTheLevelAtTheRight) {
    struct Case {
        uint16_t level;
        std::vector<uint8_t> tiles;  // from x = 78 leftward
    };
    const Case cases[] = {
        {1, {56}},
        {10, {61, 61, 60, 60, 59, 59, 58, 58, 57}},  // levels 10 down to 2
        {30, {63, 63, 63, 63, 63, 63, 63, 63, 63}},  // past the table: row 21
    };
    for (const Case& k : cases) {
        WithPlayer(
            [&] {
                Level = k.level;
                DrawLevelIcons();
                uint8_t x = 78;
                for (uint8_t tile : k.tiles) {
                    EXPECT_TRUE(gametest::ShowsTile5(x, 94, tile)) << "level " << k.level << " x " << int(x);
                    x = static_cast<uint8_t>(x - 6);
                }
                EXPECT_TRUE(gametest::BlackArea(0, 94, x + 4, 99)) << "level " << k.level;
            },
            true);
    }
}

// Whether the Background holds anything in the cells of a pellet's tile.
bool PelletDrawn(const PelletEntry& p) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            if (video::Background[(p.y + r) * 80 + (p.x >> 1) + c] != 0) return true;
    return false;
}

TEST(PelletBlink, OffForThreeCyclesOnForThreeAndAnEatenOneStaysOff) {
    WithPlayer(
        [] {
            DecodeMap();
            DrawMaze();
            BlinkCounter = 0;
            for (const PelletEntry& p : PelletTable) ASSERT_TRUE(PelletDrawn(p));
            // Counts 1 and 2 leave the pellets; 3 draws them (they are already
            // there); 4, 5 leave them; 0 clears them.
            for (int i = 0; i < 5; ++i) BlinkPellets();
            for (const PelletEntry& p : PelletTable) EXPECT_TRUE(PelletDrawn(p));
            BlinkPellets();
            ASSERT_EQ(BlinkCounter, 0);
            for (const PelletEntry& p : PelletTable) EXPECT_FALSE(PelletDrawn(p));
            // Eaten while blinked off.
            EatDot(PelletTable[1].column, PelletTable[1].row);
            for (int i = 0; i < 3; ++i) BlinkPellets();
            ASSERT_EQ(BlinkCounter, 3);
            EXPECT_TRUE(PelletDrawn(PelletTable[0]));
            EXPECT_FALSE(PelletDrawn(PelletTable[1]));
            EXPECT_TRUE(PelletDrawn(PelletTable[2]));
            EXPECT_TRUE(PelletDrawn(PelletTable[3]));
            // The blink draws with the map tiles and leaves the sprite sheet and
            // the normal roles in force.
            EXPECT_EQ(video::TileSheet, &shell::SpritesBlock);
            EXPECT_EQ(video::Background, video::Buffer1);
        },
        true);
}

TEST(ReleaseTimer, EveryHundredAndTwentyFirstIdleStepFreesGhostsTwoAndThree) {
    WithPlayer([] {
        gametest::SetMaze({{5, "#..........................#"}});
        CreateGhosts();
        Level = 1;
        ResetGhosts();
        Ghost3->HouseWait = 1;
        DotIdleTimer = 0;
        uint16_t step = 0;
        for (int i = 0; i < 120; ++i) StepTimers(++step);
        EXPECT_EQ(Ghost2->HouseWait, 30);
        StepTimers(++step);  // the 121st
        EXPECT_EQ(Ghost2->HouseWait, 29);
        EXPECT_EQ(Ghost3->HouseWait, 0);
        // Eating restarts the count; a wait of 0 stays 0.
        for (int i = 0; i < 60; ++i) StepTimers(++step);
        EatDot(3, 5);
        for (int i = 0; i < 120; ++i) StepTimers(++step);
        EXPECT_EQ(Ghost2->HouseWait, 29);
        StepTimers(++step);
        EXPECT_EQ(Ghost2->HouseWait, 28);
        EXPECT_EQ(Ghost3->HouseWait, 0);
        EXPECT_EQ(GhostList->HouseWait, 0);
    });
}

TEST(StepTimersTest, FrightEndsResetGhostPointsAndScheduleCountsEverySecondStep) {
    WithPlayer([] {
        Level = 1;
        FrightTimer = 3;
        GhostPoints = 1600;
        ScheduleIndex = 0;
        NextScheduleEntry();  // scatter, 420 counts
        uint16_t step = 0;
        StepTimers(++step);
        StepTimers(++step);
        EXPECT_EQ(GhostPoints, 1600);
        StepTimers(++step);
        EXPECT_EQ(FrightTimer, 0);
        EXPECT_EQ(GhostPoints, 200);
        EXPECT_EQ(ScheduleTimer, 419);  // step 2 was the only even one
        while (step < 840) StepTimers(++step);
        EXPECT_EQ(ScheduledMode, Chase);
        EXPECT_EQ(ScheduleTimer, 1200);
        EXPECT_EQ(ScheduleIndex, 2);
    });
}

TEST(LevelFlash, WhitenTurnsBluesAndMagentasWhiteAndLeavesTheRest) {
    WithPlayer([] {
        for (uint16_t i = 0; i < video::kBufferBytes; ++i) video::Buffer2[i] = static_cast<uint8_t>(i);
        WhitenScene();
        auto whiten = [](int c) { return (c & 3) == 1 ? (c | 7) : c; };
        EXPECT_EQ(video::Buffer2[0], 0);  // byte 0 is left alone
        for (uint16_t i = 1; i <= 7520; ++i) {
            const int b = i & 0xFF;
            ASSERT_EQ(video::Buffer2[i], whiten(b & 15) | (whiten(b >> 4) << 4)) << i;
        }
        for (uint16_t i = 7521; i < video::kBufferBytes; ++i) ASSERT_EQ(video::Buffer2[i], i & 0xFF) << i;
        EXPECT_EQ(whiten(1), 7);
        EXPECT_EQ(whiten(13), 15);
    });
}

TEST(LevelFlash, ShowMazeAreaCopiesOnlyTheMaze) {
    WithPlayer([] {
        std::memset(video::Scene, 0x99, video::kBufferBytes);
        ShowMazeArea();
        EXPECT_EQ(gametest::ScreenPixel(0, 0), 9);
        EXPECT_EQ(gametest::ScreenPixel(85, 92), 9);
        EXPECT_EQ(gametest::ScreenPixel(86, 92), 0);  // the score panel keeps its picture
        EXPECT_EQ(gametest::ScreenPixel(10, 93), 0);
        EXPECT_EQ(platform::TextPage()[0], 0);  // characters are not touched
    });
}

}  // namespace
