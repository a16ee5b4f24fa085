// SPDX-License-Identifier: MIT
// The eater: its movement through the maze, eating, the score with its
// extra lives, and the spare-life icons.
#pragma once

#include <cstdint>

#include "support/gamestate.h"

namespace game {

// The player's record, Player, is in support/gamestate.h.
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
