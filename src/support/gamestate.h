// SPDX-License-Identifier: MIT
// The global state of a game in progress, the player's record, and the
// small types that go with them: directions and the ghosts' modes.  They
// are the game's (namespace game) and are declared here, below every unit
// that reads or writes them: the keys and the stick (input) steer the player,
// end a game and switch the sound; the game plays; the shell shows them.
#pragma once

#include <cstdint>

namespace video {
struct Sprite;
}

namespace game {

// A direction of movement: 0 up, 1 right, 2 down, 3 left.  128 stands for
// none where a field may hold none (DiagonalDirection).
using Direction = uint8_t;
constexpr Direction Up = 0;
constexpr Direction Right = 1;
constexpr Direction Down = 2;
constexpr Direction Left = 3;
constexpr Direction NoDirection = 128;

constexpr Direction Opposite(Direction d) { return static_cast<Direction>((d + 2) % 4); }
constexpr bool IsVertical(Direction d) { return d == Up || d == Down; }
constexpr bool IsHorizontal(Direction d) { return d == Right || d == Left; }

// The ghosts' behaviour; the scatter and chase schedule deals only with the
// first two.
enum GhostMode : uint16_t { Scatter = 0, Chase = 1, Frightened = 2, Eyes = 3 };

// ---- The game in progress -------------------------------------------------
extern int32_t Score;        // points of this game
extern int32_t HighScore;    // best score shown during play; kept from game to game
extern uint16_t Lives;       // lives left, the one in play included; 0 ends the game
extern uint16_t Level;       // 0 before the first level, 1 for the first
extern uint16_t TableLevel;  // the smaller of Level and 21
extern uint16_t DotsLeft;    // edible cells not yet eaten; 0 ends the level
extern uint16_t PhaseCount;  // steps in one cycle of the play loop, from the level table

// The scatter and chase schedule.
extern uint16_t ScheduleIndex;   // the entry the next NextScheduleEntry loads, 0 to 7
extern uint16_t ScheduleTimer;   // half-rate counts left of the entry in force; 0: none
extern GhostMode ScheduledMode;  // the mode of the entry in force

extern uint16_t FrightTimer;      // steps left of the last power pellet's effect on scoring
extern uint16_t GhostPoints;      // worth of the next frightened ghost eaten: 200, 400, ...
extern uint16_t DotIdleTimer;     // steps since the last dot or pellet was eaten, 0 to 120
extern uint16_t BlinkCounter;     // 0 to 5, one count per cycle: the pellet blinking
extern uint16_t FrightenedCount;  // ghosts frightened at their last movement

extern bool SoundOn;                // effects and music wanted (the O key)
extern bool JoystickOn;             // a calibrated joystick steers
extern uint16_t DiagonalDirection;  // the stick's second, diagonal wish, or NoDirection

// The sounds of play.
extern uint16_t SirenPhase;      // position in the siren cycle, 0 to 23
extern uint16_t HeldNote;        // the note the siren holds on MIDI channel 5, 0 for none
extern uint16_t EatSoundCount;   // steps left of the eating sound
extern uint16_t ExtraLifeCount;  // steps left of the extra-life sound

// ---- The player --------------------------------------------------------------
struct PlayerRecord {
    video::Sprite* sprite = nullptr;      // position and picture
    Direction Heading = Left;             // direction of movement
    Direction RequestedDirection = Left;  // last asked for by keys or stick; kept until replaced
    uint16_t AnimStep = 0;                // 0 to 7; the picture shows AnimStep div 2
};

extern PlayerRecord Player;

}  // namespace game
