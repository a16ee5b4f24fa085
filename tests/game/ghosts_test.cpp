// SPDX-License-Identifier: MIT
// The ghosts: the random source, the targets, the decision at a cell
// centre, the house, the eyes, the pace and the pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "game/ghosts.h"
#include "game/levels.h"
#include "game/maze.h"
#include "game/player.h"
#include "harness/harness.h"
#include "support/assets.h"
#include "support/datafile.h"
#include "video/sprites.h"

namespace {

using namespace game;

// Four ghosts outside the heap, linked like the game's, and the player.
class Ghosts : public testing::Test {
protected:
    // The game keeps its state in globals, so this rebuilds what the tests rely on: a maze of
    // solid wall in which a test opens the cells it needs, four linked ghosts and a player heading
    // left. ScheduledMode is the mode a ghost takes up when its fright ends.
    void SetUp() override {
        std::fill(std::begin(MazeGrid), std::end(MazeGrid), WallCell);
        for (uint16_t i = 0; i < 4; ++i) {
            ghost[i] = Ghost{};
            sprite[i] = video::Sprite{};
            ghost[i].Index = i;
            ghost[i].sprite = &sprite[i];
            // Eight pictures a ghost, two for each heading: a tile is FrameBase + 2 * heading + 0
            // or 1, so ghost 2 heading Left shows 16 + 6 or 16 + 7.
            ghost[i].FrameBase = static_cast<uint16_t>(8 * i);
            ghost[i].ScatterX = GhostTable[i].ScatterX;
            ghost[i].ScatterY = GhostTable[i].ScatterY;
            if (i > 0) ghost[i - 1].Next = &ghost[i];
        }
        GhostList = &ghost[0];
        Ghost2 = &ghost[2];
        Ghost3 = &ghost[3];
        playerSprite = video::Sprite{};
        Player.sprite = &playerSprite;
        Player.Heading = Left;
        Level = TableLevel = 1;
        PhaseCount = 6;
        ScheduledMode = Chase;
        FrightenedCount = 0;
    }

    // One ghost alone: the step does not go on to the others.
    Ghost& Alone(uint16_t i, int16_t x, int16_t y, Direction heading, GhostMode mode) {
        Ghost& g = ghost[i];
        // Cuts the list behind this ghost. Fields not set here, such as AnimStep, SlowToggle,
        // HouseWait and FrightLeft, keep what an earlier call or step left in them, which matters
        // to tests that place the same ghost repeatedly.
        g.Next = nullptr;
        g.sprite->x = g.sprite->oldX = x;
        g.sprite->y = g.sprite->oldY = y;
        g.Heading = heading;
        g.Mode = mode;
        return g;
    }
    void PlayerAt(int16_t x, int16_t y, Direction heading) {
        playerSprite.x = x;
        playerSprite.y = y;
        Player.Heading = heading;
    }
    // Cells are given as column and row, while sprites use pixels: the centre of column c is x = 3
    // * c and that of row r is y = 3 * r - 1, so cell (10, 11) has its centre at (30, 32).
    static void Open(std::initializer_list<std::pair<int16_t, int16_t>> cells) {
        for (auto [c, r] : cells) SetGridAt(c, r, EmptyCell);
    }
    static void LoadRealMaze() {
        support::LoadDataFile(shell::MapBlock, "MAP");
        DecodeMap();
    }

    // GhostList, Ghost2, Ghost3 and Player.sprite point into these members, which die with the
    // test, so SetUp has to set the four pointers anew each time.
    Ghost ghost[4];
    video::Sprite sprite[4];
    video::Sprite playerSprite;
};

TEST_F(Ghosts, RandomIsTheLinearCongruentialSequenceFromSeedZero) {
    RandSeed = 0;
    const uint16_t expected[] = {0, 0, 8, 2, 2, 6, 3, 1};
    for (uint16_t e : expected) EXPECT_EQ(Random(10), e);
    EXPECT_EQ(RandSeed, 0x296B6D78u);
    RandSeed = 0;
    // Random(1) can give nothing but 0, yet it advances the seed, so these two calls skip to the
    // third number. That number is 8 for a range of 10 above and 56428 for 65535 here: the same
    // fraction, about 0.861, times the range, rounded down.
    Random(1);
    Random(1);
    EXPECT_EQ(Random(65535), 56428);  // the upper half of the 64-bit product
    EXPECT_EQ(Random(1), 0);
}

TEST_F(Ghosts, EveryGhostDrawsOneNumberPerStepInListOrder) {
    for (uint16_t i = 0; i < 4; ++i) {
        ghost[i].sprite->x = static_cast<int16_t>(3 + 3 * i);
        ghost[i].sprite->y = 2;  // standing against walls everywhere: nothing moves
    }
    RandSeed = 12345;
    GhostStep(*GhostList);
    const uint32_t afterStep = RandSeed;
    RandSeed = 12345;
    // How far the seed moves depends on the number of draws and not on their range, so equal seeds
    // show that the step made four draws, even though no ghost could move.
    for (int i = 0; i < 4; ++i) Random(10);
    EXPECT_EQ(afterStep, RandSeed);
    for (const Ghost& g : ghost) EXPECT_EQ(g.AnimStep, 1);  // the step went down the whole list
}

// ---- targets ---------------------------------------------------------------------

struct TargetCase {
    const char* what;
    uint16_t index;
    int16_t gx, gy;
    int16_t px, py;
    Direction playerHeading;
    int16_t g0x, g0y;  // ghost 0, for ghost 2's midpoint
    int16_t dx, dy;
    friend void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.what; }
};
class ChaseTargets : public Ghosts, public testing::WithParamInterface<TargetCase> {};

TEST_P(ChaseTargets, VectorFromTheGhost) {
    const TargetCase& c = GetParam();
    ghost[0].sprite->x = c.g0x;
    ghost[0].sprite->y = c.g0y;
    Ghost& g = Alone(c.index, c.gx, c.gy, Up, Chase);
    PlayerAt(c.px, c.py, c.playerHeading);
    const Steering s = SteerGhost(g);
    EXPECT_EQ(s.dx, c.dx);
    EXPECT_EQ(s.dy, c.dy);
    EXPECT_EQ(s.speed, 1);
    EXPECT_FALSE(s.ignoreWalls);
}

// Ghost 1 aims 12 pixels ahead of the player: Up gives (30 - 12, 40 - 12) = (18, 28), less the
// ghost's (10, 10) = (8, 18). Ghost 2 aims halfway between ghost 0 and the point 6 pixels ahead:
// Up gives (24, 34), the midpoint with (50, 20) is (37, 27), so (27, 17). Ghost 3 hunts the player
// from afar but makes for its corner, (1, 85), when nearer than 6.5 pixels.
INSTANTIATE_TEST_SUITE_P(Cases, ChaseTargets,
                         testing::Values(TargetCase{"hound_the_player", 0, 10, 10, 30, 40, Up, 10, 10, 20, 30},
                                         TargetCase{"hunter_up_also_left", 1, 10, 10, 30, 40, Up, 0, 0, 8, 18},
                                         TargetCase{"hunter_right", 1, 10, 10, 30, 40, Right, 0, 0, 32, 30},
                                         TargetCase{"hunter_down", 1, 10, 10, 30, 40, Down, 0, 0, 20, 42},
                                         TargetCase{"hunter_left", 1, 10, 10, 30, 40, Left, 0, 0, 8, 30},
                                         TargetCase{"schizo_midpoint_up", 2, 10, 10, 30, 40, Up, 50, 20, 27, 17},
                                         TargetCase{"schizo_midpoint_right", 2, 10, 10, 30, 40, Right, 51, 21, 33, 20},
                                         TargetCase{"schizo_midpoint_down", 2, 10, 10, 30, 40, Down, 50, 20, 30, 23},
                                         TargetCase{"schizo_midpoint_left", 2, 10, 10, 30, 40, Left, 50, 20, 27, 20},
                                         // (-3 + 0) / 2 and (-4 + 1) / 2 are rounded toward zero: -1, -1.
                                         TargetCase{"schizo_rounds_toward_zero", 2, 10, 10, 3, 2, Up, 0, 1, -11, -11},
                                         // Squared distances: 0 and 41 are below 42.25 (a rounded distance of 6),
                                         // 45 is not; 42 and 43 are no sums of two squares.
                                         TargetCase{"elusive_on_the_player", 3, 40, 40, 40, 40, Up, 0, 0, -39, 45},
                                         TargetCase{"elusive_at_41_runs_home", 3, 40, 40, 44, 45, Up, 0, 0, -39, 45},
                                         TargetCase{"elusive_at_45_hunts", 3, 40, 40, 43, 46, Up, 0, 0, 3, 6},
                                         TargetCase{"elusive_at_45_other_side", 3, 40, 40, 34, 37, Up, 0, 0, -6, -3}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(Ghosts, ScatterHeadsForTheCorner) {
    for (uint16_t i = 0; i < 4; ++i) {
        Ghost& g = Alone(i, 40, 50, Up, Scatter);
        const Steering s = SteerGhost(g);
        EXPECT_EQ(s.dx, GhostTable[i].ScatterX - 40);
        EXPECT_EQ(s.dy, GhostTable[i].ScatterY - 50);
    }
}

TEST_F(Ghosts, AFrightenedGhostFleesAndItsFrightRunsDownByThePhaseCount) {
    Ghost& g = Alone(1, 30, 20, Up, Frightened);
    PlayerAt(40, 10, Up);
    g.FrightLeft = 13;
    Steering s = SteerGhost(g);
    EXPECT_EQ(s.dx, -10);
    EXPECT_EQ(s.dy, 10);
    // Each step takes PhaseCount off, here 6: 13, 7, 1, and the third step passes 0 and ends the
    // fright.
    EXPECT_EQ(g.FrightLeft, 7);
    EXPECT_EQ(g.Mode, Frightened);
    s = SteerGhost(g);
    EXPECT_EQ(g.FrightLeft, 1);
    s = SteerGhost(g);  // the fright ends, but this step still flees
    // The mode is now ScheduledMode, but the vector is still ghost minus player. A chase would
    // have given (28 - 30, -2 - 20) = (-2, -22).
    EXPECT_EQ(g.Mode, Chase);
    EXPECT_EQ(s.dx, -10);
    EXPECT_EQ(s.dy, 10);
}

TEST_F(Ghosts, EyesDropAtTheDoorColumnsAndElseHurryToTheDoorAtSpeedTwo) {
    struct Case {
        int16_t x, y;
        bool drop;
    };
    // The drop needs an x of 40 or 41 and a y from 31 to 43; the last four cases miss by one
    // pixel, one at each edge. Elsewhere the vector leads to (40, 32): from (41, 44) it is (-1,
    // -12).
    for (Case c : {Case{40, 31, true}, Case{41, 43, true}, Case{40, 36, true}, Case{39, 32, false}, Case{42, 32, false},
                   Case{40, 30, false}, Case{41, 44, false}}) {
        Ghost& g = Alone(0, c.x, c.y, Left, Eyes);
        const Steering s = SteerGhost(g);
        EXPECT_EQ(s.ignoreWalls, c.drop) << c.x << "," << c.y;
        if (c.drop) {
            EXPECT_EQ(g.Heading, Down);
        } else {
            EXPECT_EQ(g.Heading, Left);
            EXPECT_EQ(s.speed, 2);
            EXPECT_EQ(s.dx, 40 - c.x);
            EXPECT_EQ(s.dy, 32 - c.y);
        }
    }
}

// ---- the decision at a cell centre ---------------------------------------------------

constexpr uint8_t U = 1, R = 2, D = 4, L = 8;  // open neighbours

// r takes the place of the number from 0 to 9 that a ghost draws each step, so that the random
// part of a decision can be fixed. dx and dy are the vector to the target.
struct TurnCase {
    const char* what;
    Direction heading;
    int16_t x, y;
    int16_t dx, dy;
    uint16_t r;
    uint8_t open;
    Direction expected;
    friend void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.what; }
};
class Decisions : public Ghosts, public testing::WithParamInterface<TurnCase> {};

TEST_P(Decisions, KeepOrTurn) {
    const TurnCase& c = GetParam();
    const int16_t col = ColumnOf(c.x), row = RowOf(c.y);
    Open({{col, row}});
    if (c.open & U) Open({{col, static_cast<int16_t>(row - 1)}});
    if (c.open & R) Open({{static_cast<int16_t>(col + 1), row}});
    if (c.open & D) Open({{col, static_cast<int16_t>(row + 1)}});
    if (c.open & L) Open({{static_cast<int16_t>(col - 1), row}});
    EXPECT_EQ(DecideHeading(c.heading, c.x, c.y, c.dx, c.dy, c.r), c.expected);
}

// Keeping the heading needs a target above and r of at most 8. This looks at the sign of dy and
// not at the heading, so Down keeps with dy = -10 and turns with dy = 10. A target further to the
// side than above, as in (20, -5), calls for a turn. dx above 0 asks for Right, otherwise Left.
// When Right is asked for but closed, Left is taken only if a wall is ahead, and with neither side
// open the ghost keeps its heading.
INSTANTIATE_TEST_SUITE_P(
    Vertical, Decisions,
    testing::Values(TurnCase{"up_keeps_toward_a_target_above", Up, 15, 14, 0, -10, 0, U | R | D | L, Up},
                    TurnCase{"up_keeps_at_r8", Up, 15, 14, 0, -10, 8, U | R | D | L, Up},
                    TurnCase{"up_turns_off_at_r9", Up, 15, 14, 0, -10, 9, U | R | D | L, Left},
                    TurnCase{"down_never_keeps_toward_a_target_below", Down, 15, 14, 0, 10, 0, U | R | D | L, Left},
                    TurnCase{"down_turns_right_for_dx_above_0", Down, 15, 14, 1, 10, 0, U | R | D | L, Right},
                    TurnCase{"down_keeps_toward_a_target_above", Down, 15, 14, 0, -10, 0, U | R | D | L, Down},
                    TurnCase{"up_turns_to_the_wider_side", Up, 15, 14, 20, -5, 0, U | R | D | L, Right},
                    TurnCase{"up_no_left_turn_while_ahead_is_open", Up, 15, 14, 20, -5, 0, U | D | L, Up},
                    TurnCase{"up_left_turn_before_a_wall", Up, 15, 14, 20, -5, 0, D | L, Left},
                    TurnCase{"up_dead_end_never_reverses", Up, 15, 14, 20, -5, 0, D, Up},
                    TurnCase{"up_off_centre_no_decision", Up, 15, 15, 20, -5, 0, U | R | D | L, Up},
                    TurnCase{"beside_the_house_turns_off", Up, 27, 29, 0, -10, 2, U | R | D, Right},
                    TurnCase{"beside_the_house_r1_keeps", Up, 27, 29, 0, -10, 1, U | R | D, Up},
                    TurnCase{"beside_the_house_right_side_turns_left", Up, 54, 29, 5, -10, 2, U | D | L, Left},
                    TurnCase{"beside_the_house_right_side_r1_keeps", Up, 54, 29, 5, -10, 1, U | D | L, Up}),
    [](const auto& info) { return std::string(info.param.what); });

// The same rules turned by a quarter: the sign of dx decides about keeping, so Right turns off
// with dx = 10, and dy above 0 asks for Down, otherwise Up. In front of the house, at (30, 32), r
// = 1 allows the upward turn. With r = 5 the ghost goes on to the left, or down if a wall is
// ahead, though the target is above. On the start row the upward turn is refused at x = 51 but not
// at x = 27.
INSTANTIATE_TEST_SUITE_P(
    Horizontal, Decisions,
    testing::Values(TurnCase{"left_keeps_toward_a_target_left", Left, 15, 14, -10, 0, 0, U | R | D | L, Left},
                    TurnCase{"left_turns_off_at_r9", Left, 15, 14, -10, 0, 9, U | R | D | L, Up},
                    TurnCase{"right_never_keeps_toward_a_target_right", Right, 15, 14, 10, 0, 0, U | R | D | L, Up},
                    TurnCase{"left_turns_down_toward_a_target_below", Left, 15, 14, -5, 10, 0, U | R | D | L, Down},
                    TurnCase{"left_no_up_turn_while_ahead_is_open", Left, 15, 14, -5, 10, 0, U | R | L, Left},
                    TurnCase{"left_up_turn_before_a_wall", Left, 15, 14, -5, 10, 0, U | R, Up},
                    TurnCase{"right_off_centre_no_decision", Right, 16, 14, 0, -20, 0, U | R | D | L, Right},
                    TurnCase{"no_up_turn_in_front_of_the_house", Left, 30, 32, -5, -20, 5, U | R | D | L, Left},
                    TurnCase{"in_front_of_the_house_r1_turns_up", Left, 30, 32, -5, -20, 1, U | R | D | L, Up},
                    TurnCase{"in_front_of_the_house_down_before_a_wall", Left, 30, 32, -5, -20, 5, U | R | D, Down},
                    TurnCase{"no_up_turn_on_the_start_row", Right, 51, 68, 5, -20, 9, U | R | D | L, Right},
                    TurnCase{"start_row_beyond_the_columns_turns_up", Left, 27, 68, -5, -20, 5, U | R | D | L, Up}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Ghosts, AGhostAgainstAWallStandsStillAndDecidesAgainNextStep) {
    // In front of the house, heading left into a wall with the way up open:
    // the upward turn is refused while R is above 1.
    Open({{10, 11}, {10, 10}});
    Ghost& g = Alone(0, 30, 32, Left, Scatter);
    RandSeed = 0;
    // Six draws use up 0, 0, 8, 2, 2, 6 of the sequence checked in the first test. The 3 then
    // refuses the upward turn and the 1 allows it.
    for (int i = 0; i < 6; ++i) Random(10);  // the next two numbers are 3 and 1
    GhostStep(g);
    EXPECT_EQ(g.Heading, Left);
    EXPECT_EQ(g.sprite->x, 30);
    EXPECT_EQ(g.sprite->y, 32);
    GhostStep(g);
    EXPECT_EQ(g.Heading, Up);
    EXPECT_EQ(g.sprite->x, 30);
    EXPECT_EQ(g.sprite->y, 31);
}

// ---- the house -----------------------------------------------------------------------

TEST_F(Ghosts, AWaitingGhostBobsAndSwingsAtEachEnd) {
    Ghost& g = Alone(2, 34, 39, Down, Scatter);
    g.HouseWait = 30;
    g.Mode = Frightened;  // inside the house nothing slows it
    int16_t xs[12], ys[12];
    for (int i = 0; i < 12; ++i) {
        GhostStep(g);
        xs[i] = g.sprite->x;
        ys[i] = g.sprite->y;
        EXPECT_TRUE(g.InHouse);
    }
    // The ghost turns at y = 44 and y = 38. The sideways shift comes with the first step back: 44
    // to 43 takes x from 34 to 33, and 38 to 39 returns it to 34.
    const int16_t wantY[12] = {40, 41, 42, 43, 44, 43, 42, 41, 40, 39, 38, 39};
    const int16_t wantX[12] = {34, 34, 34, 34, 34, 33, 33, 33, 33, 33, 33, 34};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(ys[i], wantY[i]) << "step " << i;
        EXPECT_EQ(xs[i], wantX[i]) << "step " << i;
    }
}

TEST_F(Ghosts, AFreeGhostWalksToTheDoorColumnRisesAndTurnsInFrontOfTheHouse) {
    harness::ScratchDir dir;
    dir.CopyGameData();
    harness::Pc pc;
    pc.Run([&] {
        LoadRealMaze();
        for (uint16_t i : {1, 3}) {
            Ghost& g = Alone(i, GhostTable[i].StartX, GhostTable[i].StartY, Up, Scatter);
            g.HouseWait = 0;
            int steps = 0;
            // The step limits, 20 here and 40 in total below, end the loops if a ghost never
            // arrives, and the checks that follow then fail.
            while (g.sprite->x != DoorX && steps < 20) {
                GhostStep(g);
                ++steps;
                EXPECT_EQ(g.sprite->y, 39);
            }
            EXPECT_EQ(g.Heading, Left);
            while (g.sprite->y > DoorFrontY && steps < 40) {
                GhostStep(g);
                ++steps;
                EXPECT_EQ(g.sprite->x, DoorX);
                EXPECT_EQ(g.Heading, Up);
            }
            EXPECT_EQ(g.sprite->y, DoorFrontY);
            EXPECT_FALSE(g.InHouse);
            GhostStep(g);  // in front of the door it turns toward its corner
            EXPECT_EQ(g.Heading, GhostTable[i].ScatterX < DoorX ? Left : Right);
        }
    });
}

TEST_F(Ghosts, ResetPutsEveryGhostAtItsStartWithTheWaitsOfTheLevel) {
    struct Case {
        uint16_t level;
        int16_t waits[4];
    };
    // TableLevel stays at 1 throughout, so the waits have to follow Level.
    for (Case c : {Case{1, {0, 0, 30, 60}}, Case{2, {0, 0, 0, 50}}, Case{40, {0, 0, 0, 50}}}) {
        Level = c.level;
        for (Ghost& g : ghost) {
            g.Mode = Eyes;
            g.AnimStep = 5;
            g.SlowToggle = true;
            g.InHouse = true;
        }
        ResetGhosts();
        for (uint16_t i = 0; i < 4; ++i) {
            const Ghost& g = ghost[i];
            EXPECT_EQ(g.HouseWait, c.waits[i]) << "level " << c.level << " ghost " << i;
            EXPECT_EQ(g.sprite->x, GhostTable[i].StartX);
            EXPECT_EQ(g.sprite->oldY, GhostTable[i].StartY);
            EXPECT_EQ(g.Heading, GhostTable[i].StartHeading);
            EXPECT_EQ(g.Mode, Scatter);
            EXPECT_EQ(g.sprite->tile, 8 * i + 2 * GhostTable[i].StartHeading);
            EXPECT_EQ(g.AnimStep, 0);
            EXPECT_FALSE(g.SlowToggle);
            EXPECT_TRUE(g.InHouse);  // left for the next step to set
        }
    }
}

TEST_F(Ghosts, EyesEnteringAtEitherDoorColumnSinkToTheFloorAndComeOutAgain) {
    harness::ScratchDir dir;
    dir.CopyGameData();
    harness::Pc pc;
    pc.Run([&] {
        LoadRealMaze();
        for (int16_t x : {40, 41}) {
            Ghost& g = Alone(0, x, DoorFrontY, Right, Eyes);
            g.HouseWait = 0;
            // One pixel a step on the way down, although eyes do two elsewhere. On the floor the
            // ghost comes back in Scatter even though ScheduledMode is Chase here.
            for (int16_t y = DoorFrontY + 1; y <= HouseBottom; ++y) {
                GhostStep(g);
                EXPECT_EQ(g.sprite->x, x);
                EXPECT_EQ(g.sprite->y, y);
                EXPECT_EQ(g.Heading, Down);
                EXPECT_EQ(g.Mode, y == HouseBottom ? Scatter : Eyes) << y;
                // The picture of this step, taken before the animation advanced.
                if (y < HouseBottom) {
                    // AnimStep runs from 0 to 7 and has already moved on, so + 7 and % 8 give its
                    // value before the step, and / 4 makes that picture 0 or 1. A 5 was 4 before,
                    // picture 1; a 0 was 7, also picture 1.
                    EXPECT_EQ(g.sprite->tile, 48u + 2 * Down + (g.AnimStep + 7) % 8 / 4);
                }
            }
            GhostStep(g);  // its wait is used up: it leaves at once
            EXPECT_EQ(g.sprite->x, 40);
            // From x = 40 the ghost rises at once. From 41 it first spends the step on moving
            // sideways to 40, so it is still on the floor.
            EXPECT_EQ(g.sprite->y, x == 40 ? HouseBottom - 1 : HouseBottom);
        }
    });
}

TEST_F(Ghosts, EyesAlongTheRowInFrontOfTheHouseStopTurningAtTheDoor) {
    harness::ScratchDir dir;
    dir.CopyGameData();
    harness::Pc pc;
    pc.Run([&] {
        LoadRealMaze();
        // From the right they land on x = 40, from the left on x = 41: two
        // pixels from a centre, one between centres.
        struct Case {
            int16_t x;
            Direction heading;
            int16_t path[5];
        };
        // Eyes go two pixels a step but stop short on a cell centre, where x is a multiple of 3:
        // 48 to 46, then 45 and not 44, then 43, 42 and not 41, then 40. From 36 they go 38, 39,
        // 41 and then drop with x unchanged.
        for (Case c : {Case{48, Left, {46, 45, 43, 42, 40}}, Case{36, Right, {38, 39, 41, 41, 41}}}) {
            Ghost& g = Alone(0, c.x, DoorFrontY, c.heading, Eyes);
            RandSeed = 0;
            Random(10);
            Random(10);  // the next numbers are all above 1: no upward turn here
            int16_t* end = c.path + 5;
            for (int16_t* want = c.path; want != end; ++want) {
                GhostStep(g);
                EXPECT_EQ(g.sprite->x, *want);
                if (g.sprite->x == 41 && c.heading == Right && want > c.path + 2) {
                    EXPECT_EQ(g.Heading, Down);
                    EXPECT_EQ(g.sprite->y, DoorFrontY + (want - (c.path + 2)));
                }
            }
            if (c.heading == Left) {
                GhostStep(g);  // now at a door column: straight down
                EXPECT_EQ(g.sprite->x, 40);
                EXPECT_EQ(g.sprite->y, DoorFrontY + 1);
                EXPECT_EQ(g.Heading, Down);
            }
        }
    });
}

// ---- pace --------------------------------------------------------------------------------

TEST_F(Ghosts, FrightenedAndTunnelGhostsMoveEverySecondStepEyesOnlyInTheTunnel) {
    struct Case {
        GhostMode mode;
        int16_t y;
        int16_t x;
        bool slowed;
    };
    for (Case c : {Case{Frightened, 14, 30, true}, Case{Scatter, 14, 30, false}, Case{Eyes, 14, 30, false},
                   Case{Scatter, 41, 15, true}, Case{Eyes, 41, 15, true}, Case{Scatter, 41, 69, true},
                   Case{Scatter, 41, 60, false}}) {
        std::fill(std::begin(MazeGrid), std::end(MazeGrid), WallCell);
        for (int16_t col = 0; col < MazeColumns; ++col) SetGridAt(col, RowOf(c.y), EmptyCell);
        Ghost& g = Alone(0, c.x, c.y, Left, c.mode);
        // Four steps take 4 * 6 = 24 off, so the fright cannot end within a case.
        g.FrightLeft = 1000;
        // The corner and the player's place both send the ghost left along its row: Scatter heads
        // for x = 0, and a frightened ghost flees from x = 80.
        g.ScatterX = 0;
        g.ScatterY = c.y;
        PlayerAt(80, c.y, Left);
        int16_t xs[4];
        // Four steps are an even number of flips, so SlowToggle, which Alone does not set, is
        // false again when the next case starts.
        for (int16_t& x : xs) {
            GhostStep(g);
            x = g.sprite->x;
        }
        if (c.slowed) {
            // Still on the first and third steps, moving on the second and fourth.
            EXPECT_EQ(xs[0], c.x) << c.mode << " at " << c.x << "," << c.y;
            EXPECT_LT(xs[1], xs[0]) << c.mode << " at " << c.x << "," << c.y;
            EXPECT_EQ(xs[2], xs[1]) << c.mode << " at " << c.x << "," << c.y;
            EXPECT_LT(xs[3], xs[2]) << c.mode << " at " << c.x << "," << c.y;
        } else {
            EXPECT_LE(xs[3], c.x - 4) << c.mode << " at " << c.x << "," << c.y;
        }
    }
}

TEST_F(Ghosts, TheTunnelTakesAGhostToTheOtherEnd) {
    harness::Pc pc;
    pc.Run([&] {
        for (int16_t col = 0; col < MazeColumns; ++col) SetGridAt(col, 14, EmptyCell);
        // Crossing to the other end does not depend on the toggle: with false the ghost lands on
        // 81 and stays there for this step, with true it lands on 81 and moves on to 80. oldX is
        // 81 both times, so the crossing sets the old position too.
        for (bool toggle : {false, true}) {
            // Something drawn at the left end is wiped as the ghost leaves it.
            uint8_t* page = platform::TextPage();
            page[41 * 160 + 1] = 0x77;
            Ghost& g = Alone(0, 0, 41, Left, Scatter);
            g.ScatterX = 0;
            g.ScatterY = 41;
            g.SlowToggle = toggle;  // flips before the move: true here means moving
            GhostStep(g);
            EXPECT_EQ(g.sprite->oldX, 81);
            EXPECT_EQ(g.sprite->x, toggle ? 80 : 81);
            EXPECT_EQ(page[41 * 160 + 1], 0x00);
        }
        Ghost& g = Alone(0, 81, 41, Right, Scatter);
        g.ScatterX = 90;
        g.ScatterY = 41;
        g.SlowToggle = true;
        GhostStep(g);
        EXPECT_EQ(g.sprite->oldX, 0);
        EXPECT_EQ(g.sprite->x, 1);
    });
}

// ---- pictures --------------------------------------------------------------------------

TEST_F(Ghosts, TheFrightenedPictureFlashesByBitSixOnceBelowTheBlinkTime) {
    struct Case {
        uint16_t tableLevel;
        int16_t frightLeft;
        uint16_t base;
    };
    // Below the blink time the base is 40 when bit 6 of FrightLeft is clear: 575 = 512 + 63 gives
    // 40, while 599 = 512 + 64 + 23 gives 32. At table level 9, 400 has bit 6 clear and still
    // gives 32, as the blinking has not begun, whereas 319 = 256 + 63 gives 40. At table level 17
    // even 5 gives 32.
    for (Case c : {Case{1, 600, 32}, Case{1, 599, 32}, Case{1, 575, 40}, Case{1, 64, 32}, Case{1, 63, 40},
                   Case{9, 400, 32}, Case{9, 360, 32}, Case{9, 359, 32}, Case{9, 319, 40}, Case{17, 5, 32}}) {
        TableLevel = c.tableLevel;
        Ghost& g = Alone(2, 30, 20, Right, Frightened);
        g.FrightLeft = c.frightLeft;
        g.AnimStep = 5;
        EXPECT_EQ(GhostTile(g), c.base + 2 * Right + 1) << c.tableLevel << " " << c.frightLeft;
    }
    Ghost& g = Alone(2, 30, 20, Left, Eyes);
    g.AnimStep = 0;
    // Eyes use the base 48; ghost 2 in Chase uses its own, 8 * 2 = 16. Left adds 6 to both.
    EXPECT_EQ(GhostTile(g), 48u + 6);
    g.Mode = Chase;
    EXPECT_EQ(GhostTile(g), 16u + 6);
}

TEST_F(Ghosts, AGhostWhoseFrightEndsShowsItsOwnPictureAndIsNotCounted) {
    Open({{5, 5}, {5, 4}});
    Ghost& g = Alone(1, 15, 14, Up, Frightened);
    // 6 less a PhaseCount of 6 leaves 0, which is enough to end the fright. The picture and the
    // count follow the new mode within the same step.
    g.FrightLeft = 6;
    ScheduledMode = Scatter;
    FrightenedCount = 0;
    GhostStep(g);
    EXPECT_EQ(g.Mode, Scatter);
    EXPECT_EQ(g.sprite->tile, 8u + 2 * Up);
    EXPECT_EQ(FrightenedCount, 0);
    Ghost& h = Alone(3, 15, 14, Up, Frightened);
    // 69 less 6 is 63, so the picture depends on the value after the subtraction; 69 itself has
    // bit 6 set and would give base 32.
    h.FrightLeft = 69;
    GhostStep(h);
    EXPECT_EQ(FrightenedCount, 1);
    EXPECT_EQ(h.sprite->tile, 40u + 2 * Up);  // 63 is below 600 with bit 6 clear
}

}  // namespace
