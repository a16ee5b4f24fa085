// SPDX-License-Identifier: MIT
// The eater's movement rules: where it eats, how it turns, the tunnel, the
// wall, and the score with its extra lives.
#include <gtest/gtest.h>

#include "game/levels.h"
#include "game/player.h"
#include "game/playloop.h"
#include "game_fixture.h"

namespace {

using namespace game;
using gametest::Place;
using gametest::PlayerX;
using gametest::PlayerY;
using gametest::SetMaze;
using gametest::WithPlayer;

const std::string kDotRow = "#..........................#";  // columns 1 to 26

// The cell whose dot this step ate, or -1.
int EatenInStep(bool horizontal, int line) {
    std::vector<CellCode> before(MazeGrid, MazeGrid + MazeCells);
    PlayerStep();
    int eaten = -1;
    for (int i = 0; i < MazeCells; ++i)
        if (before[i] != MazeGrid[i]) {
            EXPECT_EQ(eaten, -1) << "two cells eaten in one step";
            EXPECT_EQ(MazeGrid[i], EmptyCell);
            eaten = horizontal ? i - 28 * line : i / 28;
        }
    return eaten;
}

struct EatingCase {
    Direction heading;
    int first, last;           // the cells of the corridor met in order, after the start cell
    int (*eatenAt)(int cell);  // position on the moving axis where the cell is eaten
};

TEST(PlayerEating, EachHeadingEatsAtItsOwnOffset) {
    const EatingCase cases[] = {
        {Right, 2, 25, [](int c) { return 3 * c - 1; }},  // a pixel before the centre
        {Left, 25, 2, [](int c) { return 3 * c + 1; }},   // a pixel before the centre
        {Down, 2, 28, [](int r) { return 3 * r - 1; }},   // at the centre
        {Up, 28, 2, [](int r) { return 3 * r + 1; }},     // the second pixel below the centre
    };
    for (const EatingCase& k : cases) {
        SCOPED_TRACE(int(k.heading));
        WithPlayer([&] {
            const bool horizontal = IsHorizontal(k.heading);
            if (horizontal) {
                SetMaze({{5, kDotRow}});
                Place(k.heading == Right ? 3 : 78, 14, k.heading, k.heading);
            } else {
                SetMaze({});
                gametest::OpenColumn(6, 1, 29, DotCell);
                Place(18, k.heading == Down ? 2 : 86, k.heading, k.heading);
            }
            std::map<int, int> eatenAt;  // cell -> position at the start of the step
            for (int step = 0; step < 90; ++step) {
                const int at = horizontal ? PlayerX() : PlayerY();
                const int cell = EatenInStep(horizontal, 5);
                if (cell >= 0) eatenAt[cell] = at;
            }
            const int dir = k.last > k.first ? 1 : -1;
            for (int cell = k.first; cell != k.last + dir; cell += dir) {
                ASSERT_TRUE(eatenAt.count(cell)) << "cell " << cell << " not eaten";
                EXPECT_EQ(eatenAt[cell], k.eatenAt(cell)) << "cell " << cell;
            }
            EXPECT_EQ(Score, 10 * static_cast<int32_t>(eatenAt.size()));
            EXPECT_EQ(DotsLeft, EdibleCells - eatenAt.size());
        });
    }
}

TEST(PlayerTurns, ReversalIsTakenBetweenCellsButARightAngleIsNot) {
    WithPlayer([] {
        SetMaze({{4, "#_____________#"}, {5, kDotRow}});
        // x = 40 is a pixel past the centre of column 13: a reversal at once.
        Place(40, 14, Right, Left);
        PlayerStep();
        EXPECT_EQ(Player.Heading, Left);
        EXPECT_EQ(PlayerX(), 39);
        EXPECT_EQ(Player.sprite->tile, PlayerTileBase + 4 * Left + 0);
        // Up is open above, but the player is not centred on its column.
        Place(40, 14, Right, Up);
        PlayerStep();
        EXPECT_EQ(Player.Heading, Right);
        EXPECT_EQ(PlayerX(), 41);
        EXPECT_EQ(PlayerY(), 14);
        EXPECT_EQ(Player.RequestedDirection, Up);  // kept for a later cell
    });
}

// Runs right along row 5 with the only opening upward at column 10, and
// answers the x at the start of the step in which the player turned up.
int TurnUpAt(Direction requested, uint16_t diagonal, int16_t& yAfter) {
    int turnedAt = -1;
    SetMaze({{5, kDotRow}});
    gametest::OpenColumn(10, 1, 4, EmptyCell);
    Place(6, 14, Right, requested);
    DiagonalDirection = diagonal;
    for (int step = 0; step < 40 && turnedAt < 0; ++step) {
        const int x = PlayerX();
        PlayerStep();
        if (Player.Heading == Up) turnedAt = x;
        else EXPECT_EQ(PlayerY(), 14);
    }
    yAfter = PlayerY();
    return turnedAt;
}

TEST(PlayerTurns, EarlyRequestTurnsAtTheFirstOpenCentreWithTwoPixels) {
    WithPlayer([] {
        int16_t y = 0;
        EXPECT_EQ(TurnUpAt(Up, NoDirection, y), 30);
        EXPECT_EQ(PlayerX(), 30);
        EXPECT_EQ(y, 12);  // the corner step moves 2 pixels
        // The next step is an ordinary one.
        PlayerStep();
        EXPECT_EQ(PlayerY(), 11);
    });
}

TEST(PlayerTurns, DiagonalWishTurnsWhereTheRequestDoesNot) {
    WithPlayer([] {
        int16_t y = 0;
        // The keys ask for right; the stick also wishes up.
        EXPECT_EQ(TurnUpAt(Right, Up, y), 30);
        EXPECT_EQ(y, 12);
        EXPECT_EQ(Player.RequestedDirection, Right);
    });
}

TEST(PlayerWall, StandingAgainstAWallShowsPictureTwo) {
    for (Direction h : {Up, Right, Down, Left}) {
        WithPlayer([h] {
            SetMaze({{5, "#############.#"}});  // only cell (13, 5) is open
            Place(39, 14, h, h);
            for (int step = 0; step < 3; ++step) {
                PlayerStep();
                EXPECT_EQ(PlayerX(), 39);
                EXPECT_EQ(PlayerY(), 14);
                EXPECT_EQ(Player.sprite->tile, PlayerTileBase + 4 * h + 2) << "heading " << int(h);
            }
        });
    }
}

TEST(PlayerTunnel, WrapsAndMovesOnInTheSameStep) {
    WithPlayer([] {
        SetMaze({{14, std::string(28, '_')}});
        std::memset(platform::TextPage(), 0xFF, 16000);
        Place(0, 41, Left, Left);
        PlayerStep();
        EXPECT_EQ(PlayerX(), 80);
        EXPECT_EQ(Player.sprite->oldX, 81);
        EXPECT_TRUE(gametest::BlackArea(0, 41, 4, 45));  // the picture at the old end is wiped

        std::memset(platform::TextPage(), 0xFF, 16000);
        Place(81, 41, Right, Right);
        PlayerStep();
        EXPECT_EQ(PlayerX(), 1);
        EXPECT_EQ(Player.sprite->oldX, 0);
        EXPECT_TRUE(gametest::BlackArea(81, 41, 85, 45));
    });
}

TEST(PlayerScore, ExtraLifeAtTenThousandAndNoneAboveFive) {
    WithPlayer(
        [] {
            SetMaze({{5, kDotRow}});
            Score = 9990;
            Lives = 3;
            EatDot(2, 5);
            EXPECT_EQ(Score, 10000);
            EXPECT_EQ(HighScore, 10000);
            EXPECT_EQ(Lives, 4);
            EXPECT_EQ(ExtraLifeCount, 90);
            // Three spare lives at x = 2, 8, 14; nothing at 20.
            for (uint8_t x : {2, 8, 14}) EXPECT_TRUE(gametest::ShowsTile5(x, 94, LifeIconTile)) << int(x);
            EXPECT_TRUE(gametest::BlackArea(20, 94, 26, 99));

            ExtraLifeCount = 0;
            Score = 19995;
            Lives = 5;
            EatDot(3, 5);
            EXPECT_EQ(Score, 20005);
            EXPECT_EQ(Lives, 5);
            EXPECT_EQ(ExtraLifeCount, 0);
            for (uint8_t x : {2, 8, 14, 20}) EXPECT_TRUE(gametest::ShowsTile5(x, 94, LifeIconTile)) << int(x);

            // Losing lives clears the icons no longer needed.
            Lives = 2;
            DrawLives();
            EXPECT_TRUE(gametest::ShowsTile5(2, 94, LifeIconTile));
            EXPECT_TRUE(gametest::BlackArea(8, 94, 26, 99));
        },
        true);
}

TEST(PlayerScore, HighScoreFollowsOnlyWhenPassed) {
    WithPlayer([] {
        SetMaze({{5, kDotRow}});
        HighScore = 50;
        Score = 30;
        EatDot(2, 5);
        EXPECT_EQ(HighScore, 50);
        EatDot(3, 5);
        EatDot(4, 5);
        EXPECT_EQ(Score, 60);
        EXPECT_EQ(HighScore, 60);
    });
}

TEST(PlayerPellet, FrightensOnlyGhostsOutsideTheHouse) {
    WithPlayer([] {
        SetMaze({{5, "#o.........................#"}});
        CreateGhosts();
        Level = TableLevel = 1;
        ResetGhosts();
        for (Ghost* g = GhostList; g != nullptr; g = g->Next) g->InHouse = g->Index >= 2;
        GhostList->Mode = Chase;
        GhostList->Next->Mode = Eyes;
        const Direction heading0 = GhostList->Heading;
        GhostPoints = 800;
        Place(3, 14, Right, Right);
        PlayerStep();
        EXPECT_EQ(GridAt(1, 5), EmptyCell);
        EXPECT_EQ(FrightTimer, LevelRowFor(1).FrightTime);
        EXPECT_EQ(GhostPoints, 200);
        EXPECT_EQ(GhostList->Mode, Frightened);
        EXPECT_EQ(GhostList->Heading, Opposite(heading0));
        EXPECT_EQ(GhostList->FrightLeft, 1320);
        EXPECT_EQ(GhostList->Next->Mode, Eyes);
        EXPECT_EQ(Ghost2->Mode, Scatter);
        EXPECT_EQ(Ghost3->Mode, Scatter);
    });
}

TEST(PlayerEating, FirstWaitingGhostCountsTheDot) {
    WithPlayer([] {
        SetMaze({{5, kDotRow}});
        CreateGhosts();
        Level = 1;
        ResetGhosts();
        for (Ghost* g = GhostList; g != nullptr; g = g->Next) g->InHouse = g->Index >= 1;
        EatDot(2, 5);
        EXPECT_EQ(Ghost2->HouseWait, 29);
        EXPECT_EQ(Ghost3->HouseWait, 60);
        EXPECT_EQ(DotIdleTimer, 0);
    });
}

}  // namespace
