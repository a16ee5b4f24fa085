// SPDX-License-Identifier: MIT
// The eater: its movement through the maze, eating, the score with its
// extra lives, and the spare-life icons.
#pragma once

#include <cstdint>

#include "game/gamestate.h"

namespace video {
struct Sprite;
}

namespace game {

struct PlayerRecord {
    video::Sprite* sprite = nullptr;  // position and picture
    Direction Heading = Left;             // direction of movement
    Direction RequestedDirection = Left;  // last asked for by keys or stick; kept until replaced
    uint16_t AnimStep = 0;                // 0 to 7; the picture shows AnimStep div 2
};

extern PlayerRecord Player;

constexpr uint16_t PlayerTileBase = 64;  // tile 64 + 4 Heading + picture
constexpr uint16_t LifeIconTile = 76;
constexpr uint16_t MaxLives = 5;
constexpr int32_t ExtraLifeEvery = 10000;
constexpr uint16_t DotPoints = 10;
// The fruit comes out when this many edible cells are left: after the 70th
// and the 170th eaten.
constexpr uint16_t FirstFruitDots = 174, SecondFruitDots = 74;

void CreatePlayer();
void ResetPlayer();
void PlayerStep();
void EatDot(int16_t column, int16_t row);
void AddScore(int32_t points);
void DrawLives();

}  // namespace game
