// SPDX-License-Identifier: MIT
// Reading every source of data/, building every file of the game, and the checks.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "datagen/common.h"
#include "datagen/font.h"
#include "datagen/maze.h"
#include "datagen/patches.h"
#include "datagen/texts.h"
#include "datagen/theme.h"
#include "datagen/tiles.h"

namespace datagen {

struct Sources {
  Source maze, mapTiles, sprites, font, theme, patches, texts;
};

// The sources by their file names in DIR: maze.txt, maptiles.txt, sprites.txt,
// font.txt, theme.txt, patches.txt, texts.txt.
Sources ReadSources(const std::string& dataDir);
const std::vector<std::string>& SourceFileNames();

struct GameData {
  Maze maze;
  PictureSheet mapSheet, spriteSheet;
  MapTiles map;
  Font font;
  Theme theme;
  Patches patches;
  std::vector<TextSection> texts;
  std::map<std::string, Bytes> files;  // "MAP.DAT" -> contents, for every generated file
};

// Parses, checks and encodes everything; fails at the first broken constraint.
GameData BuildGameData(const Sources& sources);

void WriteGameFiles(const GameData& data, const std::string& outDir);

// A line per file with its size, and the heap the loaded data takes.
std::string SizeReport(const GameData& data);

// Heap bytes the program spends on its pictures and the loaded data.
constexpr int kHeapBytes = 27648;
constexpr int kPictureBytes = 2 * 8000;
// Room kept for the program's own records: sprites, ghosts, refresh points, the music's
// track records and the font record's fields, with the allocator's rounding.
constexpr int kRecordReserve = 768;

}  // namespace datagen
