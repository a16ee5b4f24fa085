// SPDX-License-Identifier: MIT
// The play loop: one game, level after level, paced in 120 Hz steps grouped
// into cycles of PhaseCount steps, with the level screen and the flash of a
// cleared maze.
#pragma once

#include <cstdint>

namespace game {

constexpr uint16_t DotIdleLimit = 120;  // the release timer restarts after 121 steps
constexpr uint16_t BlinkCycles = 6;     // pellets off for three cycles, on for three

// What a game asks of the shell, which the game does not include: handed
// over at start-up (shell::ConnectUnits) and kept from then on.
struct ShellCalls {
    void (*drawSoundIndicator)() = nullptr;  // the sound switch, on the level screen
    void (*insertScore)() = nullptr;         // the score of the game just ended offered to the high-score table
};
extern ShellCalls Shell;

// Puts every global of the game unit back to its start value, as at the
// start of the program (the figures' records included; Shell stays).
void ResetGame();

// Plays one game and offers its score to the high-score table.
void PlayGame();
// Resets the figures, restores and draws the maze, the panel and the icons,
// and shows the figures.
void SetUpLevelScreen();
void ResetActors();
void EraseReady();
void WhitenScene();
void ShowMazeArea();
// The pellet blink of phase 0 of every cycle.
void BlinkPellets();
// The level icons along the bottom line: up to nine, the level's own at the
// right.
void DrawLevelIcons();
// The steps' timers: the ghosts' release, the fright's scoring and the
// scatter and chase schedule.  StepCount is the steps of the level so far,
// this one included.
void StepTimers(uint16_t stepCount);

}  // namespace game
