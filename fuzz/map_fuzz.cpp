// SPDX-License-Identifier: MIT
// MAP.DAT through DecodeMap and DrawMaze.
#include <cstring>

#include "common/fuzz_pc.h"
#include "common/program.h"
#include "game/maze.h"
#include "support/assets.h"
#include "support/datafile.h"
#include "video/video.h"

// Feeds the input as the map file to a fresh program run, decodes it into the maze grid and draws
// the result. The tile sheets load first and the map last, so that the heap can be poisoned right
// behind the map data. The decoded cells are checked before drawing, and the exit code after the
// run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("MAP.DAT", data, size);
    fuzz::RunSetup setup;
    setup.commandTail = "/auto";
    const int code = fuzz::RunProgram(setup, [] {
        fuzz::NoteHeapStart();
        fuzz::StartServices();
        support::LoadDataFile(shell::MapTilesBlock, "MAPTILES");
        support::LoadDataFile(shell::SpritesBlock, "SPRITES");
        support::LoadDataFile(shell::MapBlock, "MAP");
        fuzz::PoisonHeapAfter(shell::MapBlock.end);
        // Set before drawing, so that the later check can tell whether DrawMaze put the sheet
        // back.
        video::TileSheet = &shell::SpritesBlock;

        // Cells a short map does not reach keep what they held.
        std::memset(game::MazeGrid, game::EmptyCell, game::MazeCells);
        game::DecodeMap();
        for (game::CellCode c : game::MazeGrid)
            if (c != game::WallCell && c != game::DotCell && c != game::PelletCell && c != game::EmptyCell)
                fuzz::Fail("DecodeMap left a cell code that is no cell code");
        video::ClearScreen(0);
        game::DrawMaze();
        if (video::TileSheet != &shell::SpritesBlock) fuzz::Fail("DrawMaze left the tile sheet on the map tiles");
        game::DecodeMap();
    });
    fuzz::ExpectNamedExit(code);
    return 0;
}
