// SPDX-License-Identifier: MIT
// The per-level constants and the scatter and chase timetable.
#pragma once

#include <cstdint>

#include "support/gamestate.h"

namespace game {

struct LevelRow {
    uint8_t FruitTile;         // sprite tile of the level's fruit
    uint16_t FruitScore;       // points for eating it
    uint8_t PhaseCount;        // 120 Hz steps in one cycle of the play loop
    uint16_t FrightTime;       // steps a power pellet frightens the ghosts
    uint16_t FrightBlinkTime;  // a frightened ghost flashes while less than this is left
};

constexpr uint16_t LastTableLevel = 21;

// Rows for levels 1 to 21; element 0 is level 1.
constexpr LevelRow LevelTable[LastTableLevel] = {
    {56, 100, 6, 1320, 600}, {57, 300, 5, 1200, 600},  {58, 500, 5, 1080, 600}, {58, 500, 5, 960, 600},
    {59, 700, 4, 840, 600},  {59, 700, 4, 1320, 600},  {60, 1000, 4, 840, 600}, {60, 1000, 4, 840, 600},
    {61, 2000, 4, 480, 360}, {61, 2000, 4, 1200, 600}, {62, 3000, 4, 840, 600}, {62, 3000, 4, 480, 360},
    {63, 5000, 4, 480, 360}, {63, 5000, 4, 960, 600},  {63, 5000, 4, 480, 360}, {63, 5000, 4, 480, 360},
    {63, 5000, 4, 0, 0},     {63, 5000, 4, 480, 360},  {63, 5000, 4, 0, 0},     {63, 5000, 4, 0, 0},
    {63, 5000, 5, 0, 0},
};

// The row a level plays by: levels from 21 on play like level 21.
constexpr uint16_t TableLevelFor(uint16_t level) { return level < LastTableLevel ? level : LastTableLevel; }
constexpr const LevelRow& LevelRowFor(uint16_t level) {
    return LevelTable[(level == 0 ? 1 : TableLevelFor(level)) - 1];
}
// The row of the level in play (TableLevel).
inline const LevelRow& CurrentLevelRow() { return LevelRowFor(TableLevel); }

// One entry of the schedule: the mode, then its duration in half-rate
// counts (one count every second 120 Hz step, 60 a second).
struct ScheduleEntry {
    uint8_t mode;
    uint16_t duration;
};

// Rows: level 1; levels 2 to 4; level 5 and up.
// clang-format off
constexpr ScheduleEntry ModeSchedule[3][8] = {
    {{Scatter, 420}, {Chase, 1200}, {Scatter, 420}, {Chase, 1200},
     {Scatter, 300}, {Chase, 1200}, {Scatter, 300}, {Chase, 1}},
    {{Scatter, 420}, {Chase, 1200}, {Scatter, 420}, {Chase, 1200},
     {Scatter, 300}, {Chase, 65535}, {Scatter, 1}, {Chase, 1}},
    {{Scatter, 300}, {Chase, 1200}, {Scatter, 300}, {Chase, 1200},
     {Scatter, 300}, {Chase, 65535}, {Scatter, 1}, {Chase, 1}},
};
// clang-format on

// The schedule row of a level, by the uncapped level number.
constexpr uint16_t ScheduleRowFor(uint16_t level) { return level <= 1 ? 0 : (level <= 4 ? 1 : 2); }

// Loads entry ScheduleIndex into ScheduleTimer and ScheduledMode, gives the
// mode to every ghost outside the house that is neither frightened nor
// eyes, and moves on to the next entry (staying at the last).
void NextScheduleEntry();

}  // namespace game
