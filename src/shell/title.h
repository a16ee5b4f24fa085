// SPDX-License-Identifier: MIT
// The title and attract screen, the program's outer loop: the maze with the
// high-score panel, the title artwork, the roster of the ghosts inside a
// frame of running lights, the point values, the fruit, the keys and the
// sound switch, all animated at the game's step rate.
#pragma once

#include <cstdint>

namespace shell {

// One fixed text of the shell: drawn at (x, y), centred on x or from x, in
// colour 7 unless an escape in the text changes it.
struct ScreenText {
    uint8_t x;
    uint8_t y;
    uint8_t centred;   // non-zero: x is the centre of the text
    const char* text;  // at most 14 characters
};

constexpr ScreenText ScreenTexts[12] = {
    {107, 73, 0, "10 POINTS"},  // title screen
    {107, 79, 0, "50 POINTS"},      {98, 15, 0, "ENTER TO PLAY"},
    {103, 21, 0, "ESC TO EXIT"},    {23, 18, 0, "HIGH"},  // high-score panel
    {40, 18, 0, "SCORES"},          {43, 57, 1, "LAST SCORE"},
    {43, 18, 1, "\\EEXCELLENT!"},  // initials entry
    {43, 27, 1, "\\BYOU HAVE THE"}, {43, 33, 1, "\\BHIGH SCORE!"},
    {43, 42, 1, "\\FENTER YOUR"},   {43, 48, 1, "\\FINITIALS"},
};

// The colours of the running lights: white, light red, red, black.
constexpr uint8_t LightColours[4] = {15, 12, 4, 0};

// The animation of the title screen, carried on across games.
struct TitleState {
    uint16_t phase = 0;         // the animation clock, 0 to 31
    uint16_t lightIndex = 0;    // rotates the light colours, used modulo 4
    uint16_t displayCount = 0;  // MT-32 display texts sent
    uint8_t flashColour = 2;    // colour of ENTER at the next flash: 2 or 10
    uint8_t lastKey = 255;      // 27 ends the loop
};

// Animates the title screen and plays games until ESC.
void TitleLoop();
void DrawTitleScreen();
// The rounded blue panel over the maze.
void DrawPanel();
// Entries first to first + count - 1 of the ScreenTexts.
void DrawScreenTexts(uint8_t first, uint8_t count);
void DrawHighScoreList();
// "SOUND ON" or "SOUND OFF" at the bottom.
void DrawSoundIndicator();

// One step of the animation, and the running lights' update within it.
void AnimationStep(TitleState& state);
void RunningLights(TitleState& state);

}  // namespace shell
