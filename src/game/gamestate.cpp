// SPDX-License-Identifier: MIT
#include "game/gamestate.h"

#include "game/bonus.h"
#include "game/ghosts.h"
#include "game/maze.h"
#include "game/player.h"

namespace game {

// Holds the shared state of play with its start values. ResetGame repeats these values by hand, so
// a variable added or changed here needs the same edit there. It also resets the ghost pointers,
// random seed, maze, player and bonus.
int32_t Score = 0;
int32_t HighScore = 0;
uint16_t Lives = 0;
uint16_t Level = 0;
uint16_t TableLevel = 0;
uint16_t DotsLeft = 0;
uint16_t PhaseCount = 0;

uint16_t ScheduleIndex = 0;
uint16_t ScheduleTimer = 0;
GhostMode ScheduledMode = Scatter;

uint16_t FrightTimer = 0;
uint16_t GhostPoints = 200;
uint16_t DotIdleTimer = 0;
uint16_t BlinkCounter = 0;
uint16_t FrightenedCount = 0;

bool SoundOn = false;
bool JoystickOn = false;
uint16_t DiagonalDirection = NoDirection;

uint16_t SirenPhase = 0;
uint16_t HeldNote = 0;
uint16_t EatSoundCount = 0;
uint16_t ExtraLifeCount = 0;

void ResetGame() {
    Score = 0;
    HighScore = 0;
    Lives = 0;
    Level = 0;
    TableLevel = 0;
    DotsLeft = 0;
    PhaseCount = 0;
    ScheduleIndex = 0;
    ScheduleTimer = 0;
    ScheduledMode = Scatter;
    FrightTimer = 0;
    GhostPoints = 200;
    DotIdleTimer = 0;
    BlinkCounter = 0;
    FrightenedCount = 0;
    SoundOn = false;
    JoystickOn = false;
    DiagonalDirection = NoDirection;
    SirenPhase = 0;
    HeldNote = 0;
    EatSoundCount = 0;
    ExtraLifeCount = 0;
    // Only the pointers are dropped. Freeing the records is the work of DisposeGhosts, which finds
    // them through GhostList.
    GhostList = Ghost2 = Ghost3 = nullptr;
    // The same seed makes Random repeat the same sequence after each reset.
    RandSeed = 0;
    for (CellCode& c : MazeGrid) c = {};
    Player = {};
    Bonus = {};
}

}  // namespace game
