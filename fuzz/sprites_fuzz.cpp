// SPDX-License-Identifier: MIT
// SPRITES.DAT, the sheet of 5 x 5 tiles, through the tile operations.
#include "common/fuzz_pc.h"
#include "common/program.h"
#include "support/assets.h"
#include "support/datafile.h"
#include "tiles_common.h"

// Feeds the input as the sprite sheet to a fresh program run and draws each 5 x 5 tile twice,
// before and after the background is cleared and copied to the scene. The sheet is the last block
// loaded, so poisoning from its end exposes reads beyond it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("SPRITES.DAT", data, size);
    fuzz::RunSetup setup;
    setup.commandTail = "/auto";
    const int code = fuzz::RunProgram(setup, [] {
        fuzz::NoteHeapStart();
        fuzz::StartServices();
        support::LoadDataFile(shell::SpritesBlock, "SPRITES");
        fuzz::PoisonHeapAfter(shell::SpritesBlock.end);
        video::TileSheet = &shell::SpritesBlock;
        video::ClearScreen(0);
        fuzz::DrawEveryTile5();
        video::ClearBackground();
        video::CopyBackgroundToScene();
        fuzz::DrawEveryTile5();
        video::CopySceneToScreen();
    });
    fuzz::ExpectNamedExit(code);
    return 0;
}
