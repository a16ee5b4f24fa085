// SPDX-License-Identifier: MIT
// The program's screen texts and where it places them, and the screens it draws,
// composed from the generated files for checking and for the preview.
#pragma once

#include <string>
#include <vector>

#include "datagen/font.h"
#include "datagen/picture.h"

namespace datagen {

struct GameData;

// One text the program draws on the picture.
struct ScreenText {
  std::string where;  // e.g. "title screen entry 2"
  std::string text;   // with the colour escapes
  int x = 0, y = 0;
  bool centred = false;
  int colour = 7;
  int mode = 128;           // 128 transparent, otherwise opaque on (mode AND 15)
  int left = 0, right = 0;  // the columns the text must stay within
};

// Every text of the title screen, the panel, the play screen, the dialogs and the
// calibration screen, with its place and the room it has there.
std::vector<ScreenText> ProgramScreenTexts(const Font& font);

// Fails, naming the text, when the font lacks a glyph of it or the text leaves its room.
void CheckScreenTexts(const Font& font);

// The screens, drawn as the program draws them (their animated parts at one moment).
Picture MazePicture(const GameData& data);
Picture TitleScreen(const GameData& data);
Picture PlayScreen(const GameData& data, bool inMotion);
Picture FlashScreen(const GameData& data);
Picture InitialsScreen(const GameData& data);
Picture CalibrationScreen(const GameData& data, bool inGame);

}  // namespace datagen
