// SPDX-License-Identifier: MIT
// The keys of a game: steering, ESC, the sound switch and the joystick's
// recalibration; and the wait with the theme before the first level.
#pragma once

#include <cstdint>

namespace input {

// What the command keys ask of the units above input, which input does not
// include: handed over at start-up (shell::ConnectUnits) and kept from then
// on.
struct CommandCalls {
    void (*silenceSound)() = nullptr;        // the sounds of play fall silent (the game's SilenceSound)
    void (*drawSoundIndicator)() = nullptr;  // the sound switch shows its new state (the shell's)
    void (*redrawMaze)() = nullptr;          // the maze as it stands, after a recalibration in play (the game's)
    void (*drawTitleScreen)() = nullptr;     // the title screen, after a recalibration there (the shell's)
};
extern CommandCalls Commands;

// Handles at most one waiting key.  Answers the first byte read, or 0 when
// no key was waiting or the key was an extended one.
uint8_t PollPlayKeys();
// The O and J keys, shared by play and the title screen.
void HandleCommandKey(uint8_t key, bool onTitle);
// Plays the theme until it ends, the sound goes off, or ENTER, ESC or SPACE.
void WaitForStart();

}  // namespace input
