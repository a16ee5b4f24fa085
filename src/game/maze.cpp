// SPDX-License-Identifier: MIT
#include "game/maze.h"

#include "support/assets.h"
#include "video/picture.h"

namespace game {

CellCode MazeGrid[MazeCells] = {};

namespace {

CellCode CodeOf(uint8_t value) {
    return (value == DotCell || value == PelletCell || value == EmptyCell) ? value : WallCell;
}

// Walks the run-length list of the MAP block, calling `cell` for every cell
// it produces, never more than the grid holds.  A run byte as the last byte
// of the block has no value byte and produces nothing.
template <typename CellFn>
void WalkMap(CellFn cell) {
    const support::DataBlock& map = shell::MapBlock;
    if (map.data == nullptr) return;
    const uint8_t* p = map.data;
    const uint8_t* end = map.data + map.size;
    uint16_t produced = 0;
    while (p < end && produced < MazeCells) {
        const uint8_t b = *p++;
        uint16_t count = 1;
        uint8_t value = b;
        if (b >= 0x80) {
            if (p == end) break;
            count = static_cast<uint16_t>(b - 0x80);
            value = *p++;
        }
        for (; count > 0 && produced < MazeCells; --count) cell(produced++, value);
    }
}

}  // namespace

void DecodeMap() {
    WalkMap([](uint16_t i, uint8_t value) { MazeGrid[i] = CodeOf(value); });
}

void DrawMaze() {
    video::TileSheet = &shell::MapTilesBlock;
    video::ClearBackground();
    // The Scene-drawing tile operation then draws into the real Background.
    video::SetSwappedRoles();
    uint8_t x = 1, y = 0;
    WalkMap([&](uint16_t, uint8_t tile) {
        video::DrawTile3(x, y, tile);
        x = static_cast<uint8_t>(x + 3);
        if (x == 85) {
            x = 1;
            y = static_cast<uint8_t>(y + 3);
        }
    });
    video::TileSheet = &shell::SpritesBlock;
    video::SetNormalRoles();
    video::CopyBackgroundToScene();
    video::CopySceneToScreen();
}

void RedrawMaze() {
    DrawMaze();
    WalkMap([](uint16_t i, uint8_t value) {
        if ((value == DotCell || value == PelletCell) && MazeGrid[i] == EmptyCell)
            video::ClearBackgroundBlock(static_cast<uint8_t>(1 + 3 * (i % 28)), static_cast<uint8_t>(3 * (i / 28)));
    });
    video::CopyBackgroundToScene();
    video::CopySceneToScreen();
}

}  // namespace game
