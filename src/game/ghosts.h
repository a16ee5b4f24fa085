// SPDX-License-Identifier: MIT
// The four ghosts: their records in a list whose head is ghost 0, their
// constants, the game's one random source, and the step that moves each
// ghost once per cycle of the play loop.
#pragma once

#include <cstdint>

#include "support/gamestate.h"

namespace video {
struct Sprite;
}

namespace game {

struct Ghost {
    static constexpr uint16_t kHeapBytes = 40;  // its size on the heap
    video::Sprite* sprite = nullptr;            // position and picture
    Direction Heading = Up;                     // direction of movement
    uint16_t FrameBase = 0;                     // 8 Index: the first of the ghost's own eight pictures
    uint16_t Index = 0;                         // 0 to 3: its row of the GhostTable and its chase rule
    GhostMode Mode = Scatter;
    uint16_t AnimStep = 0;   // 0 to 7; the picture shows AnimStep div 4
    int16_t FrightLeft = 0;  // remaining fright, in 120 Hz steps
    int16_t HouseWait = 0;   // counts to wait in the house; leaves at 0 or less
    int16_t ScatterX = 0;    // the home corner, a pixel position
    int16_t ScatterY = 0;
    bool SlowToggle = false;  // flips every step; a slowed ghost moves only when false
    bool InHouse = false;     // stood inside the house box at its last step
    Ghost* Next = nullptr;    // the next ghost, none after ghost 3
};

struct GhostRow {
    const char* Name;       // at most 6 characters
    const char* Character;  // at most 7 characters
    uint8_t Colour;
    int16_t StartX, StartY;
    Direction StartHeading;
    int16_t ScatterX, ScatterY;  // the home corner
};

constexpr GhostRow GhostTable[4] = {
    {"STINKY", "HOUND", 4, 40, 32, Left, 78, 1},
    {"KINKY", "HUNTER", 5, 41, 39, Up, 1, 1},
    {"HINKY", "SCHIZO", 3, 34, 39, Down, 78, 85},
    {"BLAINE", "ELUSIVE", 6, 47, 39, Up, 1, 85},
};

// The head of the list (ghost 0), and ghosts 2 and 3 for the release timer.
extern Ghost* GhostList;
extern Ghost* Ghost2;
extern Ghost* Ghost3;

// Ghost pictures in the sprite sheet: 2 Heading + AnimStep div 4 plus these.
constexpr uint16_t FrightenedTiles = 32;
constexpr uint16_t FlashingTiles = 40;
constexpr uint16_t EyesTiles = 48;

// The house waits at every start of a level or life.
constexpr int16_t FirstLevelWait2 = 30, FirstLevelWait3 = 60, LaterLevelWait3 = 50;

// ---- the random source: a 32-bit linear congruential generator whose seed
// is 0 when the program starts and is never set otherwise.
extern uint32_t RandSeed;
// A whole number from 0 to n - 1.
uint16_t Random(uint16_t n);

// Makes ghosts 0 to 3 with their sprites and links them; start-up only.
void CreateGhosts();
// Puts every ghost at its start.
void ResetGhosts();
// One movement of the ghost and then, in turn, of every ghost after it.
void GhostStep(Ghost& ghost);
// Frees the records, the last of the list first.
void DisposeGhosts();

// ---- the parts of a step
// Whether (x, y) lies inside the house box.
constexpr bool InsideHouse(int16_t x, int16_t y) { return x >= 33 && x <= 52 && y >= 38 && y <= 44; }
// Where the ghost wants to go, as a vector from its position; Eyes at the
// door set `ignoreWalls` (no target) and Eyes elsewhere a speed of 2.  May
// end a fright (the mode becomes ScheduledMode).
struct Steering {
    int16_t dx = 0, dy = 0;
    int16_t speed = 1;
    bool ignoreWalls = false;
};
Steering SteerGhost(Ghost& ghost);
// The heading after the decision at a cell centre, with R the step's random
// number; never the opposite of the heading.
Direction DecideHeading(Direction heading, int16_t x, int16_t y, int16_t dx, int16_t dy, uint16_t r);
// The movement inside the house box.
void HouseStep(Ghost& ghost);
// The picture of the ghost in its mode (the mode after this step's changes).
uint16_t GhostTile(const Ghost& ghost);

}  // namespace game
