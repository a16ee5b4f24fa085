// SPDX-License-Identifier: MIT
// The maze: the grid of cells that play reads to know where figures may go
// and what they eat, its decoding from MAP.DAT, its picture, and the fixed
// places of the maze.
#pragma once

#include <cstdint>

namespace game {

// The byte in a grid cell.  Every map value but the three floor codes is a
// wall.  The floor codes are also the numbers of the floor tiles.
using CellCode = uint8_t;
constexpr CellCode WallCell = 0x00;
constexpr CellCode DotCell = 0x20;
constexpr CellCode PelletCell = 0x21;
constexpr CellCode EmptyCell = 0x28;

constexpr int16_t MazeColumns = 28;
constexpr int16_t MazeRows = 31;
constexpr uint16_t MazeCells = 868;

// Row by row: the cell of column c and row r is element c + 28 r.
extern CellCode MazeGrid[MazeCells];

// The grid read, by flat index column + 28 row as movement computes it.
// An index outside the grid reads as a wall.
inline CellCode GridAt(int16_t column, int16_t row) {
    const int32_t i = column + 28 * static_cast<int32_t>(row);
    return (i >= 0 && i < MazeCells) ? MazeGrid[i] : WallCell;
}
inline bool CellOpen(int16_t column, int16_t row) { return GridAt(column, row) != WallCell; }
// The grid write; eating is its only user.
inline void SetGridAt(int16_t column, int16_t row, CellCode code) {
    const int32_t i = column + 28 * static_cast<int32_t>(row);
    if (i >= 0 && i < MazeCells) MazeGrid[i] = code;
}

// The cell of a figure at sprite position (x, y), and how far it stands from
// the cell's centre on each axis (0: centred).
inline int16_t ColumnOf(int16_t x) { return static_cast<int16_t>((x + 1) / 3); }
inline int16_t RowOf(int16_t y) { return static_cast<int16_t>((y + 1) / 3); }
inline int16_t OffsetX(int16_t x) { return static_cast<int16_t>(x % 3); }
inline int16_t OffsetY(int16_t y) { return static_cast<int16_t>((y + 1) % 3); }

// The power pellets: the pixel position of the tile, then the cell.
struct PelletEntry {
    uint8_t x, y, column, row;
};
constexpr PelletEntry PelletTable[4] = {
    {4, 9, 1, 3},
    {79, 9, 26, 3},
    {79, 69, 26, 23},
    {4, 69, 1, 23},
};

// Fixed places, in sprite pixel coordinates.
constexpr int16_t PlayerStartX = 40, PlayerStartY = 68;
constexpr int16_t FruitX = 40, FruitY = 50;
constexpr int16_t ParkedFruitX = 154, ParkedFruitY = 0;
constexpr int16_t TunnelY = 41, TunnelLeftX = 0, TunnelRightX = 81;
constexpr int16_t TunnelSlowLeft = 18, TunnelSlowRight = 62;  // slow below the first, above the second
constexpr int16_t HouseLeft = 33, HouseRight = 52, HouseTop = 38, HouseBottom = 44;
constexpr int16_t DoorX = 40;
constexpr int16_t DoorFrontX = 40, DoorFrontY = 32;

// Edible cells of every level: 240 dots and 4 pellets.
constexpr uint16_t EdibleCells = 244;

// Rewrites every cell the MAP block describes.
void DecodeMap();
// Draws the map's tiles into the Background, copies it into the Scene and
// shows the Scene.
void DrawMaze();
// DrawMaze in the middle of a level: the cells already eaten stay empty in
// the picture.
void RedrawMaze();

}  // namespace game
