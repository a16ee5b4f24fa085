// SPDX-License-Identifier: MIT
// The data files loaded at start-up and kept until shut-down: the maze's
// map, its tiles, the figures' tiles and the font.  The shell loads and
// frees them (namespace shell); they are declared here, below every unit
// that reads them: the joystick's calibration screen, the game and the shell.
#pragma once

#include "support/datafile.h"

namespace video {
struct Font;
}

namespace shell {

extern support::DataBlock MapBlock;
extern support::DataBlock MapTilesBlock;
extern support::DataBlock SpritesBlock;

// The font of every text on the picture, loaded from FONTS.DAT at start-up.
extern video::Font* GameFont;

}  // namespace shell
