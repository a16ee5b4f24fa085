// SPDX-License-Identifier: MIT
// The objects of play as start-up makes them, on a virtual PC in a directory
// that holds the game's data files; and reading the picture on the screen.
#pragma once

#include "game/bonus.h"
#include "game/ghosts.h"
#include "game/maze.h"
#include "game/player.h"
#include "support/assets.h"
#include "sound/device.h"
#include "support/datafile.h"
#include "support/timer.h"
#include "video/video.h"
#include "harness/screen.h"

namespace play_world {

using harness::ScreenPixel;

// The leftmost pixel of a colour within a box of the screen, or -1.
inline int LeftmostOf(uint8_t colour, int x1, int y1, int x2, int y2) {
    for (int x = x1; x <= x2; ++x)
        for (int y = y1; y <= y2; ++y)
            if (ScreenPixel(x, y) == colour) return x;
    return -1;
}

// The data, the font, the figures, the picture mode with the maze on the
// screen, the timer running, the sound off.  Runs inside Pc::Run.
inline void SetUpPlay() {
    using namespace game;
    support::InitTimer();
    video::InitVideo();
    support::LoadDataFile(shell::MapBlock, "MAP");
    support::LoadDataFile(shell::MapTilesBlock, "MAPTILES");
    support::LoadDataFile(shell::SpritesBlock, "SPRITES");
    video::TileSheet = &shell::SpritesBlock;
    shell::GameFont = video::LoadFont("FONTS");
    DecodeMap();
    Level = TableLevel = 1;
    CreateGhosts();
    ResetGhosts();
    CreatePlayer();
    CreateBonus();
    support::StartTimer();
    support::StepTicks = support::TicksForRate(120);
    video::EnterGraphicsMode();
    video::ClearScreen(0);
    DrawMaze();
    PhaseCount = 6;
    Lives = 3;
}

}  // namespace play_world
