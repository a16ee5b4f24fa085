// SPDX-License-Identifier: MIT
// The analogue joystick on the game port: reading the stick, the calibration
// screen and the stick's wish for the player's direction.
#pragma once

#include <cstdint>

namespace input {

// The game port address, 0x201 from program start.
extern uint16_t JoystickPort;
// The last reading of each axis (counts, 0 to 32,766); during play they hold
// the deviations from the calibrated centre.
extern int16_t StickX, StickY;
// The readings taken when the player calibrated, and their ratio.
extern int16_t CentreX, CentreY;
extern double CentreRatio;
// A deviation must exceed these to count.
extern int16_t DeadZoneX, DeadZoneY;

// Puts every global of the input unit back to its start value.
void ResetInput();

// One text of the calibration screen: x offset from the screen's centre, y,
// whether it is centred on that x, and the text with its colour escapes.
struct CalibrationText {
    uint8_t xOffset;
    uint8_t y;
    uint8_t centred;
    const char* text;
};
constexpr CalibrationText CalibrationTexts[6] = {
    {0, 22, 1, "\\EJOYSTICK CALIBRATION"},     {0, 39, 1, "CENTER STICK AND PRESS"},
    {0, 45, 1, "\\FBUTTON\\7 OR \\FSPACEBAR"}, {0, 51, 1, "TO CALIBRATE"},
    {0, 60, 1, "OR \\FESC\\7 TO CANCEL AND"},  {0, 66, 1, "DISABLE JOYSTICK"},
};
constexpr uint8_t kCalibrationColour = 7;
constexpr uint8_t kCountColour = 11;

// The count a disconnected axis gives: its timer outlasts every read.
constexpr int16_t kStickDisconnected = 32766;

struct StickReading {
    int16_t x, y;
};

void InitJoystick();
// Fires the port's timers and counts the reads during which each of stick
// A's axes was still running (at most 32,766).
StickReading ReadJoystick();
// Whether button n (0 to 3; 0 and 1 are stick A's) is pressed now.
bool JoystickButton(uint8_t n);
// Waits, for as long as it takes, until no button of either stick is held.
void WaitButtonsReleased();
// The calibration screen centred on x = `centreX`: true when the player
// calibrated with a button or SPACE, false when cancelled with ESC or when
// no stick is attached.
bool CalibrateJoystick(uint8_t centreX);
// At start-up, after the picture mode is set: calibrates when "/joy" is
// given; otherwise the joystick stays off.
void JoystickStartup();
// Once per movement cycle: turns the stick's position into the player's
// requested direction and the diagonal wish.
void ReadJoystickDirection();

}  // namespace input
