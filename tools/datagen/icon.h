// SPDX-License-Identifier: MIT
// The program's icon: the eater of the sprite sheet, wide open and heading right,
// each of its 5 x 5 pixels a square of whole pixels, on a transparent ground.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "datagen/tiles.h"

namespace datagen {

// The sizes of the desktop's icon theme, and the one the window shows.
constexpr std::array<int, 6> kIconSizes{16, 32, 48, 64, 128, 256};
constexpr int kWindowIconSize = 64;
// The eater's tile in the sheet: heading right, picture 1 (wide open).
constexpr int kIconTile = 64 + 4 * 1 + 1;

struct Icon {
  int size = 0;
  std::vector<std::uint32_t> argb;  // size * size pixels, row by row; alpha 0 is transparent
};

// The tile at `size` pixels: the largest whole scale that fits, centred (a spare
// pixel goes to the right and the bottom).
Icon DrawIcon(const Tile& tile, int size);
Icon DrawIcon(const PictureSheet& sprites, int size);

void WriteIconPng(const Icon& icon, const std::string& path);
// A C++ header with the pixels as `constexpr std::uint32_t kWindowIcon[]`.
std::string IconHeader(const Icon& icon);

// Writes zubi-N.png for every size and window_icon.h into DIR (which must exist);
// answers the files written.
std::string WriteIcons(const PictureSheet& sprites, const std::string& dir);

}  // namespace datagen
