// SPDX-License-Identifier: MIT
// The maze: a 28 x 31 character grid, its checks, its wall tiles and MAP.DAT.
//
// Grid characters:
//   #  wall             .  floor with a dot        o  floor with a power pellet
//   _  empty floor      -  the ghost-house door (a wall drawn with the "door" picture)
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "datagen/common.h"
#include "datagen/tiles.h"

namespace datagen {

constexpr int kMazeColumns = 28;
constexpr int kMazeRows = 31;
constexpr int kDotTile = 0x20;
constexpr int kPelletTile = 0x21;
constexpr int kEmptyTile = 0x28;

struct Maze {
  std::array<std::string, kMazeRows> rows;  // kMazeColumns characters each
  std::string sourceName;
  std::array<std::size_t, kMazeRows> lineOfRow{};  // source line index of each row

  char At(int column, int row) const { return rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]; }
};

// Reads the grid: fails when it is not 31 rows of 28 cells of the legend's characters.
Maze ParseMaze(const Source& source);

// Every constraint the program relies on; fails with a message naming the cell.
void CheckMaze(const Maze& maze);

// The map's tile sheet and the tile number of every cell, with the wall tiles chosen
// from each wall cell's neighbours.
struct MapTiles {
  std::map<int, Tile> tiles;                                    // MAPTILES.DAT contents
  std::array<std::array<int, kMazeColumns>, kMazeRows> cell{};  // tile number per cell
  int wallTileCount = 0;
};

MapTiles BuildMapTiles(const Maze& maze, const PictureSheet& mapSheet);

// MAP.DAT: the run-length coded cell values, row by row.
Bytes EncodeMap(const MapTiles& map);
// The decoder of the program, for checking: the cell values the file describes.
std::vector<int> DecodeMap(const Bytes& file);

}  // namespace datagen
