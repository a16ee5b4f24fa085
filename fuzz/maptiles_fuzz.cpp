// SPDX-License-Identifier: MIT
// MAPTILES.DAT, the sheet of 3 x 3 tiles, through the tile operations and
// the maze drawing.
#include "common/fuzz_pc.h"
#include "common/program.h"
#include "game/maze.h"
#include "support/assets.h"
#include "support/datafile.h"
#include "tiles_common.h"

// Feeds the input as the map tile sheet to a fresh program run, which draws the maze and then each
// tile in the swapped and the normal colour roles. The fuzzed sheet loads after the other two
// files, so poisoning from its end catches reads beyond it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("MAPTILES.DAT", data, size);
    fuzz::RunSetup setup;
    setup.commandTail = "/auto";
    const int code = fuzz::RunProgram(setup, [] {
        fuzz::NoteHeapStart();
        fuzz::StartServices();
        support::LoadDataFile(shell::MapBlock, "MAP");
        support::LoadDataFile(shell::SpritesBlock, "SPRITES");
        support::LoadDataFile(shell::MapTilesBlock, "MAPTILES");
        fuzz::PoisonHeapAfter(shell::MapTilesBlock.end);
        video::ClearScreen(0);
        game::DrawMaze();
        video::TileSheet = &shell::MapTilesBlock;
        video::SetSwappedRoles();
        fuzz::DrawEveryTile3();
        video::SetNormalRoles();
        fuzz::DrawEveryTile3();
        // Points the global back at the sprite sheet once the direct tile drawing is done.
        video::TileSheet = &shell::SpritesBlock;
    });
    fuzz::ExpectNamedExit(code);
    return 0;
}
