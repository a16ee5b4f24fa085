#include "game/maze.h"

#include "shell/startup.h"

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

void DrawMaze() {}

}  // namespace game
