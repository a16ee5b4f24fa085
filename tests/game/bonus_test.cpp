// SPDX-License-Identifier: MIT
// The fruit, the collisions, the points shown and the death sequence, on a
// virtual PC with the game's data files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/bonus.h"
#include "game/ghosts.h"
#include "game/levels.h"
#include "game/maze.h"
#include "game/player.h"
#include "game/play_world.h"
#include "harness/harness.h"
#include "machine/keyboard.h"
#include "sound/device.h"
#include "support/datafile.h"
#include "support/timer.h"
#include "video/video.h"

namespace {

using namespace game;
using play_world::LeftmostOf;
using play_world::ScreenPixel;
using play_world::SetUpPlay;

// Checks what happens when figures meet by putting sprites a pixel apart and calling
// CheckCollisions, FruitTick or DeathSequence directly instead of running the cycle loop.
// SetUpPlay has to come first inside pc.Run, because the tests then change the figures, score and
// lives it sets up, which are globals. The points and the death pictures are on the screen just
// while a call is waiting, so those tests read pixels from the host's onTick hook and compare the
// samples afterwards.
class Play : public testing::Test {
protected:
    Play() { dir.CopyGameData(); }
    harness::ScratchDir dir;
};

TEST(Touching, AtMostOnePixelApartOnBothAxes) {
    struct Case {
        int16_t x, y;
        bool touch;
    };
    video::Sprite fruit;
    fruit.x = 40;
    fruit.y = 50;
    // The fruit is at (40, 50). (41, 51) is 1 away on both axes and touches; (41, 52) is 2 away on
    // one axis, which is enough to miss.
    for (Case c : {Case{41, 51, true}, Case{39, 49, true}, Case{40, 50, true}, Case{42, 50, false}, Case{40, 48, false},
                   Case{38, 51, false}, Case{41, 52, false}}) {
        video::Sprite player;
        player.x = c.x;
        player.y = c.y;
        EXPECT_EQ(Touching(player, fruit), c.touch) << c.x << "," << c.y;
        EXPECT_EQ(Touching(fruit, player), c.touch) << c.x << "," << c.y;
    }
}

TEST_F(Play, TheFruitIsParkedAfterTheOtherFiguresAndShownWithATimeOut) {
    harness::Pc pc;
    pc.Run([&] {
        SetUpPlay();
        EXPECT_EQ(video::SpriteList.first, GhostList->sprite);
        EXPECT_EQ(GhostList->sprite->next->next->next->next, Player.sprite);
        EXPECT_EQ(video::SpriteList.last, Bonus.sprite);
        const video::Sprite& s = *Bonus.sprite;
        EXPECT_EQ(s.x, 154);
        EXPECT_EQ(s.y, 0);
        EXPECT_EQ(s.tile, AbsentFruitTile);
        EXPECT_EQ(Bonus.TimeLeft, 0);

        // Random(120) gives 0, 3 and 103 from seed 0.
        struct Case {
            uint16_t tableLevel, phaseCount;
            uint16_t tile;
            int16_t timeLeft;
        };
        RandSeed = 0;
        // The expected times agree with (1080 + r) / PhaseCount, rounded down, where r is the
        // random number: 1080 / 6 = 180, 1083 / 5 = 216 and 1183 / 4 = 295. RandSeed is set once
        // before the loop, so the order of the cases matters.
        for (Case c : {Case{1, 6, 56, 180}, Case{2, 5, 57, 216}, Case{13, 4, 63, 295}}) {
            TableLevel = c.tableLevel;
            PhaseCount = c.phaseCount;
            ShowFruit();
            EXPECT_EQ(s.tile, c.tile);
            EXPECT_EQ(s.x, 40);
            EXPECT_EQ(s.y, 50);
            EXPECT_EQ(Bonus.TimeLeft, c.timeLeft);
            HideFruit();
            EXPECT_EQ(s.x, 154);
            EXPECT_EQ(s.oldY, 0);
            EXPECT_EQ(s.tile, AbsentFruitTile);
        }
    });
}

TEST_F(Play, AFruitGoesOneCycleAfterItsTimeRanOutAndCannotBeEatenMeanwhile) {
    harness::Pc pc;
    pc.Run([&] {
        SetUpPlay();
        ShowFruit();
        const int16_t cycles = Bonus.TimeLeft;
        Player.sprite->x = 41;
        Player.sprite->y = 51;
        // Exactly TimeLeft ticks bring the count to 0 with the fruit still drawn. The player
        // touches it diagonally at (41, 51), so the missing score below is due to the spent time
        // and not to the distance.
        for (int16_t i = 0; i < cycles; ++i) FruitTick();
        EXPECT_EQ(Bonus.TimeLeft, 0);
        EXPECT_EQ(Bonus.sprite->tile, 56);  // still shown
        CheckCollisions();
        EXPECT_EQ(Score, 0);
        FruitTick();
        EXPECT_EQ(Bonus.sprite->tile, AbsentFruitTile);
        EXPECT_EQ(Bonus.sprite->x, 154);
    });
}

TEST_F(Play, EatingTheFruitShowsItsWorthAFourDigitWorthTwoPixelsFurtherLeft) {
    harness::Pc pc;
    // -2 means that no sample was taken yet; -1 is what LeftmostOf gives when the colour is not
    // found.
    int leftmost[2] = {-2, -2};
    int stillThere = -2;
    int which = 0;
    pc.host().onTick = [&](uint64_t) {
        // Takes one sample a round, at the first tick after the score has risen, while
        // CheckCollisions is still waiting with the points on the screen.
        if (leftmost[which] == -2 && Score > 0) leftmost[which] = LeftmostOf(11, 30, 51, 60, 55);
    };
    pc.Run([&] {
        SetUpPlay();
        for (uint16_t tableLevel : {1, 7}) {  // worth 100, then 1000
            TableLevel = tableLevel;
            // The hook waits for a score above 0. Without this line the 100 points of the first
            // round would trigger the second sample at the next tick, before the fruit was eaten.
            Score = 0;
            ShowFruit();
            video::DrawSprites();
            video::ShowSprites();
            video::UndrawSprites();
            Player.sprite->x = 41;
            Player.sprite->y = 51;
            CheckCollisions();
            EXPECT_EQ(Score, LevelRowFor(tableLevel).FruitScore);
            EXPECT_EQ(Bonus.TimeLeft, 0);
            EXPECT_EQ(Bonus.sprite->tile, AbsentFruitTile);
            stillThere = LeftmostOf(11, 30, 51, 60, 55);
            EXPECT_EQ(stillThere, -1);  // wiped from the screen again
            ++which;
        }
    });
    ASSERT_GE(leftmost[0], 0);
    ASSERT_GE(leftmost[1], 0);
    EXPECT_EQ(leftmost[1], leftmost[0] - 2);
}

TEST_F(Play, FourFrightenedGhostsAreWorth3000AndEyesAreHarmless) {
    harness::Pc pc;
    pc.Run([&] {
        SetUpPlay();
        int i = 0;
        // The ghosts go to (40, 68), (41, 68), (40, 67) and (41, 67), within a pixel of the player
        // at (40, 68), so one call catches all four.
        for (Ghost* g = GhostList; g != nullptr; g = g->Next, ++i) {
            g->Mode = Frightened;
            g->sprite->x = static_cast<int16_t>(40 + (i % 2));
            g->sprite->y = static_cast<int16_t>(68 - (i / 2));
        }
        CheckCollisions();
        EXPECT_EQ(Score, 200 + 400 + 800 + 1600);
        // GhostPoints holds the worth of the next ghost: it doubles after each catch, from 200 to
        // 3200 after four.
        EXPECT_EQ(GhostPoints, 3200);
        for (Ghost* g = GhostList; g != nullptr; g = g->Next) EXPECT_EQ(g->Mode, Eyes);
        CheckCollisions();
        EXPECT_EQ(Score, 3000);
        EXPECT_EQ(Lives, 3);
    });
}

struct DeathCase {
    const char* what;
    uint16_t lives;
    uint16_t livesAfter;
    bool gameOver;
    friend void PrintTo(const DeathCase& c, std::ostream* os) { *os << c.what; }
};
class Deaths : public Play, public testing::WithParamInterface<DeathCase> {};

TEST_P(Deaths, TwoGhostsTouchingInOneCycleTakeOneLife) {
    const DeathCase& c = GetParam();
    harness::Pc pc;
    pc.Run([&] {
        SetUpPlay();
        Lives = c.lives;
        // 7 and, below, the heading Up differ from the values a reset gives, 240 and Left, so the
        // checks can tell whether the reset took place.
        ScheduleTimer = 7;
        for (Ghost* g : {GhostList, GhostList->Next}) {
            g->Mode = Chase;
            g->sprite->x = 41;
            g->sprite->y = 67;
        }
        Player.sprite->x = 40;
        Player.sprite->y = 68;
        Player.Heading = Up;
        ASSERT_EQ(LeftmostOf(14, 20, 40, 70, 46), -1);
        CheckCollisions();
        EXPECT_EQ(Lives, c.livesAfter);
        if (c.gameOver) {
            EXPECT_EQ(GhostList->sprite->x, 41);  // nothing was reset
            EXPECT_EQ(ScheduleTimer, 7);
            EXPECT_GE(LeftmostOf(14, 20, 40, 70, 46), 0);  // "GAME OVER" stays
        } else {
            EXPECT_EQ(GhostList->sprite->x, GhostTable[0].StartX);
            EXPECT_EQ(GhostList->Next->sprite->y, GhostTable[1].StartY);
            EXPECT_EQ(Player.Heading, Left);
            EXPECT_EQ(ScheduleTimer, 240);
            EXPECT_EQ(LeftmostOf(14, 20, 50, 70, 56), -1);  // "READY!" is gone
            const int16_t score = static_cast<int16_t>(Score);
            CheckCollisions();  // after the reset nothing touches the player
            EXPECT_EQ(Lives, c.livesAfter);
            EXPECT_EQ(Score, score);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, Deaths,
                         testing::Values(DeathCase{"two_lives_left", 2, 1, false}, DeathCase{"last_life", 1, 0, true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(Play, WithoutLivesTheDeathSequenceLeavesLivesAt0) {
    harness::Pc pc;
    pc.Run([&] {
        SetUpPlay();
        Lives = 0;
        DeathSequence();
        EXPECT_EQ(Lives, 0);
    });
}

// The picture at the player's place during the death, tick by tick: the
// lengths of the runs of one picture, in steps.
std::vector<int> DeathPictureRuns(harness::Pc& pc, bool midi) {
    std::vector<std::string> blocks;
    bool dying = false;
    pc.host().onTick = [&](uint64_t) {
        if (!dying) return;
        std::string b;
        for (int y = 68; y < 73; ++y)
            for (int x = 40; x < 45; ++x) b += static_cast<char>(ScreenPixel(x, y));
        blocks.push_back(b);
    };
    pc.Run([&] {
        SetUpPlay();
        sound::MidiClass = midi;
        Lives = 2;
        support::TickCounter = 0;
        dying = true;
        DeathSequence();
        dying = false;
    });
    std::vector<int> runs;
    size_t start = 0;
    // The loop goes one index past the end to close the last run; the size test stands first so
    // that blocks[i] is not read there.
    for (size_t i = 1; i <= blocks.size(); ++i) {
        if (i == blocks.size() || blocks[i] != blocks[start]) {
            runs.push_back(static_cast<int>(i - start));
            start = i;
        }
    }
    for (int& r : runs) r /= 2;  // two ticks a step
    return runs;
}

TEST_F(Play, WithTheSoundOffTheDeathPicturesStillRunAtTheDevicesPace) {
    for (bool midi : {false, true}) {
        harness::Pc pc;
        const std::vector<int> runs = DeathPictureRuns(pc, midi);
        const int pace = midi ? 24 : 21;
        // Before the first picture the player has vanished; then tiles 80 to
        // 86 for `pace` steps each, and 87 from its step to the last, step
        // 180, and through the pause of 45 steps.
        ASSERT_GE(runs.size(), 9u) << midi;
        // runs[0] is the vanished player, so runs[k] belongs to tile 79 + k, from 80 to 86.
        for (int k = 1; k <= 7; ++k) EXPECT_EQ(runs[k], pace) << "picture " << k - 1 << (midi ? " midi" : "");
        // Tile 87 is held into the pause, which makes one run: 180 - 147 + 45 = 78 steps, or 180 -
        // 168 + 45 = 57 with MIDI.
        EXPECT_EQ(runs[8], 180 - 7 * pace + 45) << midi;
    }
}

TEST_F(Play, EscDuringTheDeathWithTheSoundOnEndsTheGame) {
    harness::Pc pc;
    pc.Run([&] {
        SetUpPlay();
        SoundOn = true;
        // With three lives an ordinary death would leave 2, so 0 shows that Esc ended the game.
        Lives = 3;
        // Queued beforehand because DeathSequence does not return until the sequence is over; the
        // key arrives while it is waiting.
        pc.host().KeyAt(pc.m().Ticks() + 100, *machine::KeyByName("Esc"));
        DeathSequence();
        EXPECT_EQ(Lives, 0);
        EXPECT_GE(LeftmostOf(14, 20, 40, 70, 46), 0);  // "GAME OVER"
    });
}

}  // namespace
