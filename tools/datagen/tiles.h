// SPDX-License-Identifier: MIT
// Tile pictures and the two tile sheets (MAPTILES.DAT, SPRITES.DAT).
//
// A picture file holds tiles drawn with one character a pixel:
//   .  transparent
//   k b g c r m y w   colours 0 to 7 (black, blue, green, cyan, red, magenta,
//                     brown, light grey)
//   K B G C R M Y W   colours 8 to 15, the bright shades of the same letters
//                     (dark grey, light blue, ..., yellow, white)
// Directives:
//   size N                  tile size of the sheet, 3 or 5
//   tiles A B-C ...         N pictures side by side follow, one line per pixel row
//   block FIRST WxH         one picture of W x H tiles follows, numbered row by row
//   tiles NAME              a named picture (the map sheet's "door")
//   walls line L fill F     colours of the map's wall lines and of the inside of blocks;
//   walls line L edge F     the same, but only the inside pixels next to a line are filled
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>

#include "datagen/common.h"

namespace datagen {

constexpr int kTransparent = -1;

// One tile picture: size x size pixels, each a colour 0..15 or kTransparent.
struct Tile {
  int size = 0;
  std::array<std::array<int, 5>, 5> pixel{};  // [row][column]
  std::size_t line = 0;                       // source line of the picture, for messages
};

Tile EmptyTile(int size);

struct PictureSheet {
  int size = 0;
  std::map<int, Tile> numbered;
  std::map<std::string, Tile> named;
  std::optional<int> wallLine, wallFill;  // the "walls" directive, map sheet only
  bool wallEdgeOnly = false;
};

// Colour of a picture character, or nullopt when the character is none of the legend.
std::optional<int> ColourOfLetter(char letter);
char LetterOfColour(int colour);

PictureSheet ParsePictureSheet(const Source& source);

// The bytes of one tile in the sheet layout: the odd-x form, then the even-x form;
// each form is `size` rows of (size + 1) / 2 cells, each cell a value byte and a mask byte.
Bytes EncodeTile(const Tile& tile);

// A whole sheet: tiles 0 to count - 1 in order; undefined tiles are transparent.
Bytes EncodeSheet(const std::map<int, Tile>& tiles, int size);

// Fails, naming the tile, when a tile the program draws has no picture.
void CheckTilesPresent(const std::map<int, Tile>& tiles, const std::vector<int>& required,
                       const std::string& sheetName);

// Tile numbers the program draws from SPRITES.DAT: ghosts, frightened, eyes, fruit,
// eater, death, absent fruit, title artwork.
std::vector<int> RequiredSpriteTiles();

}  // namespace datagen
