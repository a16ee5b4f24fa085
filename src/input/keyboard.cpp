// SPDX-License-Identifier: MIT
#include "input/keyboard.h"

#include "input/joystick.h"
#include "sound/music.h"
#include "support/console.h"
#include "support/gamestate.h"
#include "support/timer.h"
#include "video/picture.h"
#include "video/sprites.h"

namespace input {

// Turns waiting keys into changes of shared game state: steering sets the player's requested
// direction, ESC takes the lives, and command keys switch the sound or recalibrate the joystick.
// PollPlayKeys reads one key and passes on to HandleCommandKey what it does not use itself;
// WaitForStart polls through it while the theme plays. The pointers in Commands are called without
// a null check, so they must be set before a command key arrives.
CommandCalls Commands;

namespace {

constexpr uint8_t kEsc = 27;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kSpace = 32;
constexpr uint8_t kCalibrationPanel = 1;  // the maze area turns blue
constexpr uint8_t kMazeCentreX = 43;

// The direction a key asks for, or NoDirection.
game::Direction ScanDirection(uint8_t scan) {
    switch (scan) {
        case 72: return game::Up;
        case 77: return game::Right;
        case 80: return game::Down;
        case 75: return game::Left;
        default: return game::NoDirection;
    }
}

game::Direction CharDirection(uint8_t ch) {
    switch (ch) {
        case 'w':
        case 'W':
        case '8': return game::Up;
        case 'd':
        case 'D':
        case '6': return game::Right;
        case 's':
        case 'S':
        case '2': return game::Down;
        case 'a':
        case 'A':
        case '4': return game::Left;
        default: return game::NoDirection;
    }
}

}  // namespace

uint8_t PollPlayKeys() {
    if (!support::KeyPressed()) return 0;
    const uint8_t key = support::ReadKey();
    if (key == 0) {
        // The scan code must be read in this same poll; left waiting, 72 (up) would be taken for
        // the character 'H' next time.
        const game::Direction d = ScanDirection(support::ReadKey());
        if (d != game::NoDirection) game::Player.RequestedDirection = d;
        return 0;
    }
    const game::Direction d = CharDirection(key);
    if (d != game::NoDirection) {
        game::Player.RequestedDirection = d;
    } else if (key == kEsc) {
        game::Lives = 0;
    } else {
        HandleCommandKey(key, false);
    }
    return key;
}

void HandleCommandKey(uint8_t key, bool onTitle) {
    if (key == 'o' || key == 'O') {
        // Tested before the switch flips, while SoundOn still holds the old state.
        if (game::SoundOn) Commands.silenceSound();
        game::SoundOn = !game::SoundOn;
        Commands.drawSoundIndicator();
    } else if ((key == 'j' || key == 'J') && game::JoystickOn) {
        if (game::SoundOn) Commands.silenceSound();
        video::FillRect(0, 0, 84, 92, kCalibrationPanel);
        // Cancelling turns the joystick off, and J then does nothing, since this branch needs
        // JoystickOn.
        game::JoystickOn = CalibrateJoystick(kMazeCentreX);
        if (onTitle) {
            Commands.drawTitleScreen();
        } else {
            // The maze as it stands, with the dots eaten so far.
            Commands.redrawMaze();
            video::DrawSprites();
            video::ShowSprites();
            video::UndrawSprites();
        }
        // The time on the calibration screen is not caught up.
        support::TickCounter = 0;
    }
}

void WaitForStart() {
    support::WaitSteps(20);
    support::TickCounter = 0;
    uint8_t key = 0;
    do {
        key = PollPlayKeys();
        // With the sound off one poll is enough; pressing O during the theme also leaves here.
        if (!game::SoundOn) break;
        if (support::TakeTicks(static_cast<int16_t>(support::StepTicks))) {
            // The end of the theme is passed off as SPACE to satisfy the loop's condition.
            if (!sound::MusicStep(sound::Theme)) key = kSpace;  // the theme has ended
        }
    } while (key != kEsc && key != kSpace && key != kEnter);
    sound::MusicRestart(sound::Theme);
}

}  // namespace input
