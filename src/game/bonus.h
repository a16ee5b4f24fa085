// SPDX-License-Identifier: MIT
// The bonus fruit, the player's collisions with the fruit and the ghosts,
// the points shown for what was eaten, and the death sequence.
#pragma once

#include <cstdint>

namespace video {
struct Sprite;
}

namespace game {

struct BonusRecord {
    video::Sprite* sprite = nullptr;  // the fruit's figure
    int16_t TimeLeft = 0;             // cycles the fruit still stays; 0 when none is out
};

extern BonusRecord Bonus;

// Where the absent fruit is parked, beside the maze, and its picture.
constexpr uint16_t AbsentFruitTile = 95;
// The death pictures, drawn in order.
constexpr uint16_t DeathTiles = 80;
constexpr uint16_t LastDeathPicture = 7;
constexpr uint16_t DeathSteps = 181;

// The fruit's sprite, parked; start-up only.
void CreateBonus();
// Puts the level's fruit below the house with a time-out of 9 to 10 seconds.
void ShowFruit();
// Takes the fruit off the screen and parks its sprite.
void HideFruit();
// Once per cycle: counts the fruit's time down and hides it when it is over.
void FruitTick();
// Once per cycle after the ghosts moved, while Lives is above 0: the fruit
// and frightened ghosts are eaten, a ghost in Scatter or Chase kills.
void CheckCollisions();
// Adds the points and shows them at (x, y) while the game stands still.
void ShowPoints(int16_t x, int16_t y, uint16_t points);
// The player's death: the animation, a life less, then "READY!" or
// "GAME OVER".
void DeathSequence();
// Whether two figures touch: at most 1 pixel apart on both axes.
bool Touching(const video::Sprite& a, const video::Sprite& b);

}  // namespace game
