// SPDX-License-Identifier: MIT
#include "game/player.h"

#include "game/bonus.h"
#include "game/ghosts.h"
#include "game/levels.h"
#include "game/maze.h"
#include "game/playsound.h"
#include "support/assets.h"
#include "support/console.h"
#include "video/font.h"
#include "video/picture.h"
#include "video/sprites.h"

namespace game {

namespace {

constexpr uint8_t kScoreColour = 3;
constexpr uint8_t kScoreX = 108, kScoreY = 36, kHighScoreY = 18;
constexpr uint8_t kLivesY = 94;
constexpr int16_t kLivesEndX = 26;

// One pixel along a direction.
constexpr int16_t kStepX[4] = {0, 1, 0, -1};
constexpr int16_t kStepY[4] = {-1, 0, 1, 0};

// Whether the cell next to (column, row) in direction `d` is open.
bool OpenToward(Direction d, int16_t column, int16_t row) {
    return CellOpen(static_cast<int16_t>(column + kStepX[d]), static_cast<int16_t>(row + kStepY[d]));
}

// The tunnel: an end of the tunnel row facing outward puts the player at the
// other end.  oldX goes with it so that the next ShowSprites copies no block
// across the whole tunnel; the picture left at the old end is wiped.
void PassTunnel(video::Sprite& s) {
    if (s.y != TunnelY) return;
    if (Player.Heading == Left && s.x == TunnelLeftX) {
        video::FillRect(0, 41, 4, 45, 0);
        s.x = s.oldX = TunnelRightX;
    } else if (Player.Heading == Right && s.x == TunnelRightX) {
        video::FillRect(81, 41, 85, 45, 0);
        s.x = s.oldX = TunnelLeftX;
    }
}

// A turn the player asked for: a reversal or a change within the axis at
// once, a right angle only at the centre and only into an open cell.
void TurnOnRequest(int16_t column, int16_t row, int16_t fx, int16_t fy) {
    const Direction want = Player.RequestedDirection;
    if (want > Left) return;
    if (IsVertical(Player.Heading) == IsVertical(want)) {
        Player.Heading = want;
        return;
    }
    const int16_t offset = IsVertical(Player.Heading) ? fy : fx;
    if (offset == 0 && OpenToward(want, column, row)) Player.Heading = want;
}

// The stick's second wish, taken only where the cell that way is open and
// the player stands centred across it.
void TurnOnDiagonal(Direction oldHeading, int16_t column, int16_t row, int16_t fx, int16_t fy) {
    // NoDirection (128) is the only value above Left the stick writes.
    if (DiagonalDirection > Left || Player.Heading != oldHeading) return;
    const auto wish = static_cast<Direction>(DiagonalDirection);
    const int16_t offset = IsVertical(wish) ? fx : fy;
    if (offset == 0 && OpenToward(wish, column, row)) Player.Heading = wish;
}

// A power pellet: the ghosts outside the house turn around and flee, a
// frightened one starting its fright again.
void FrightenGhosts() {
    const uint16_t time = CurrentLevelRow().FrightTime;
    FrightTimer = time;
    GhostPoints = 200;
    for (Ghost* g = GhostList; g != nullptr; g = g->Next) {
        if (g->InHouse || g->Mode == Eyes) continue;
        g->Mode = Frightened;
        g->Heading = Opposite(g->Heading);
        g->FrightLeft = static_cast<int16_t>(time);
    }
}

// A score of the panel; the caller sets the opaque text mode, so that no
// digit of the old value is left.
void DrawScoreValue(uint8_t y, int32_t value) {
    video::DrawText(*shell::GameFont, kScoreX, y, support::ScoreText(static_cast<uint32_t>(value)), kScoreColour);
}

}  // namespace

void CreatePlayer() {
    Player.sprite = video::AddSprite(PlayerStartX, PlayerStartY, PlayerTileBase + 2, 5);
    ResetPlayer();
}

void ResetPlayer() {
    video::Sprite& s = *Player.sprite;
    s.x = s.oldX = PlayerStartX;
    s.y = s.oldY = PlayerStartY;
    s.tile = LifeIconTile;
    Player.Heading = Left;
    Player.RequestedDirection = Left;
    DiagonalDirection = NoDirection;
    Player.AnimStep = 0;
}

void PlayerStep() {
    video::Sprite& s = *Player.sprite;
    PassTunnel(s);

    const int16_t column = ColumnOf(s.x), row = RowOf(s.y);
    const int16_t fx = OffsetX(s.x), fy = OffsetY(s.y);
    const Direction oldHeading = Player.Heading;

    const CellCode cell = GridAt(column, row);
    if (cell == DotCell) {
        EatDot(column, row);
    } else if (cell == PelletCell) {
        EatDot(column, row);
        FrightenGhosts();
    }

    TurnOnRequest(column, row, fx, fy);
    TurnOnDiagonal(oldHeading, column, row, fx, fy);

    // A corner turned in this step is taken at 2 pixels.
    const int16_t speed = IsVertical(Player.Heading) != IsVertical(oldHeading) ? 2 : 1;
    const Direction h = Player.Heading;
    const int16_t offset = IsVertical(h) ? fy : fx;
    int16_t distance = 0;
    if (offset != 0) {
        distance = 1;
    } else if (OpenToward(h, column, row)) {
        distance = speed;
    } else {
        Player.AnimStep = 4;  // against a wall: picture 2
    }
    s.x = static_cast<int16_t>(s.x + kStepX[h] * distance);
    s.y = static_cast<int16_t>(s.y + kStepY[h] * distance);

    s.tile = static_cast<uint16_t>(PlayerTileBase + 4 * h + Player.AnimStep / 2);
    Player.AnimStep = static_cast<uint16_t>((Player.AnimStep + 1) % 8);
}

void EatDot(int16_t column, int16_t row) {
    SetGridAt(column, row, EmptyCell);
    StartEatSound();
    AddScore(DotPoints);
    video::ClearBackgroundBlock(static_cast<uint8_t>(1 + 3 * column), static_cast<uint8_t>(3 * row));
    --DotsLeft;
    if (DotsLeft == FirstFruitDots || DotsLeft == SecondFruitDots) ShowFruit();
    DotIdleTimer = 0;
    // Only the first ghost still waiting in the house counts the dot.
    for (Ghost* g = GhostList; g != nullptr; g = g->Next) {
        if (g->InHouse && g->HouseWait > 0) {
            --g->HouseWait;
            break;
        }
    }
}

void AddScore(int32_t points) {
    const int32_t before = Score % ExtraLifeEvery;
    Score += points;
    video::Font& font = *shell::GameFont;
    video::SetTextMode(font, 0);
    DrawScoreValue(kScoreY, Score);
    if (Score > HighScore) {
        HighScore = Score;
        DrawScoreValue(kHighScoreY, HighScore);
    }
    video::SetTextMode(font, video::kTransparentText);
    if (Score % ExtraLifeEvery < before) {
        if (Lives < MaxLives) {
            ++Lives;
            ExtraLifeCount = kExtraLifeSteps;  // the extra-life sound
        }
        DrawLives();
    }
}

void DrawLives() {
    int16_t x = 2;
    while (x < 6 * static_cast<int16_t>(Lives) - 4) {
        video::PutTile5(static_cast<uint8_t>(x), kLivesY, LifeIconTile);
        x = static_cast<int16_t>(x + 6);
    }
    video::FillRect(static_cast<uint8_t>(x), kLivesY, kLivesEndX, 99, 0);
}

}  // namespace game
