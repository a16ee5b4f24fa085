// SPDX-License-Identifier: MIT
#include "support/gamestate.h"

namespace game {

// Gives the game's shared globals their start values, which hold until other code writes them.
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
// Not 0, which would mean a wish to go Up.
uint16_t DiagonalDirection = NoDirection;

uint16_t SirenPhase = 0;
uint16_t HeldNote = 0;
uint16_t EatSoundCount = 0;
uint16_t ExtraLifeCount = 0;

PlayerRecord Player;

}  // namespace game
