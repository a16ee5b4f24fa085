// SPDX-License-Identifier: MIT
#include "datagen/maze.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace datagen {

namespace {

// Reads the maze drawing, checks that the game can be played on it, and turns it into numbered 3 x
// 3 tiles and a packed map. ParseMaze guarantees the grid's size and characters, CheckMaze the
// layout, and BuildMapTiles then draws the walls as one large picture, cuts it into cells and
// gives equal pictures one number. EncodeMap packs those numbers by run length and DecodeMap
// unpacks them. The later steps index the grid without checking its shape again, so they rely on
// that order.
constexpr char kLegend[] = "#.o_-";

// The power pellets' cells, in the order of the program's PelletTable.
constexpr std::array<std::array<int, 2>, 4> kPelletCells{{{1, 3}, {26, 3}, {26, 23}, {1, 23}}};

std::string CellName(int column, int row) {
  return "cell (" + std::to_string(column) + ", " + std::to_string(row) + ")";
}

bool Inside(int column, int row) { return column >= 0 && column < kMazeColumns && row >= 0 && row < kMazeRows; }

// Walls and the door are not open. The floor inside the ghost house is, so callers that care must
// ask InHouse too.
bool IsOpen(char cell) { return cell == '.' || cell == 'o' || cell == '_'; }

// The ghost house: walls around rows 12 to 16, columns 10 to 17; the door at the top
// in columns 13 and 14; the inside is where the ghosts wait.
bool InHouse(int column, int row) { return column >= 11 && column <= 16 && row >= 13 && row <= 15; }
// The ring of the 8 x 5 box around the 6 x 3 inside. The two door cells belong to it as well, so a
// caller must test for the door first.
bool OnHouseWall(int column, int row) {
  bool inBox = column >= 10 && column <= 17 && row >= 12 && row <= 16;
  return inBox && !InHouse(column, row);
}

// lineOfRow holds indexes from 0, hence the + 1. Blank and comment lines make the line differ from
// the maze row.
[[noreturn]] void FailCell(const Maze& maze, int column, int row, const std::string& message) {
  throw DataError(maze.sourceName + ":" + std::to_string(maze.lineOfRow[static_cast<std::size_t>(row)] + 1) + ": " +
                  CellName(column, row) + ": " + message);
}

// A neighbour for movement: the tunnel row joins the two edges.
bool OpenNeighbour(const Maze& maze, int column, int row) {
  // Column -1 becomes 27 and column 28 becomes 0. The width is added first because -1 % 28 is -1
  // in C++.
  if (row == 14 && (column < 0 || column >= kMazeColumns)) column = (column + kMazeColumns) % kMazeColumns;
  // Inside must come first, as it keeps At within the grid. The house's floor counts as closed,
  // which exempts it from the dead-end and reachability checks.
  return Inside(column, row) && IsOpen(maze.At(column, row)) && !InHouse(column, row);
}

constexpr std::array<std::array<int, 2>, 4> kSteps{{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}};  // N E S W

}  // namespace

// Takes the first 31 lines that are neither blank nor comments as rows. Further ones are counted
// but not stored, so that the final message can give the true number.
Maze ParseMaze(const Source& source) {
  Maze maze;
  maze.sourceName = source.name;
  std::size_t row = 0;
  std::size_t lastLine = 0;
  for (std::size_t i = 0; i < source.lines.size(); ++i) {
    const std::string& line = source.lines[i];
    if (IsBlankOrComment(line)) continue;
    // Remembered so that a wrong row count is reported at the last maze line.
    lastLine = i;
    std::string_view cells = Trim(line);
    // This also keeps the index into maze.rows and lineOfRow within the arrays.
    if (row < kMazeRows) {
      for (char cell : cells) {
        if (std::strchr(kLegend, cell) == nullptr) {
          Fail(source, i, std::string("'") + cell + "' is not a maze character (# . o _ -)");
        }
      }
      if (cells.size() != kMazeColumns) {
        Fail(source, i, "row " + std::to_string(row) + " has " + std::to_string(cells.size()) + " cells, expected 28");
      }
      maze.rows[row] = std::string(cells);
      maze.lineOfRow[row] = i;
    }
    ++row;
  }
  if (row != kMazeRows) {
    Fail(source, lastLine,
         "the maze has " + std::to_string(row) + " rows (" + std::to_string(row * kMazeColumns) +
             " cells), expected 31 rows of 28 cells (868)");
  }
  return maze;
}

// Throws at the first broken rule, so each check may rely on those before it. The fixed places
// come early and guarantee, among others, an open start cell for the search at the end.
void CheckMaze(const Maze& maze) {
  // The ghost house and its door.
  for (int r = 12; r <= 16; ++r) {
    for (int c = 10; c <= 17; ++c) {
      char cell = maze.At(c, r);
      // Must come before OnHouseWall, which is true for the two door cells as well and would
      // demand a wall there.
      if (r == 12 && (c == 13 || c == 14)) {
        if (cell != '-') FailCell(maze, c, r, "must be the ghost-house door '-'");
      } else if (OnHouseWall(c, r)) {
        if (cell != '#') FailCell(maze, c, r, "must be a wall of the ghost house");
      } else if (cell != '_') {
        FailCell(maze, c, r, "inside the ghost house must be empty floor '_'");
      }
    }
  }
  for (int r = 0; r < kMazeRows; ++r) {
    for (int c = 0; c < kMazeColumns; ++c) {
      if (maze.At(c, r) == '-' && !(r == 12 && (c == 13 || c == 14))) {
        FailCell(maze, c, r, "only the ghost house has a door, at (13, 12) and (14, 12)");
      }
    }
  }

  // The edge is closed except for the tunnel's two ends.
  for (int r = 0; r < kMazeRows; ++r) {
    for (int c = 0; c < kMazeColumns; ++c) {
      bool edge = r == 0 || r == kMazeRows - 1 || c == 0 || c == kMazeColumns - 1;
      bool tunnelEnd = r == 14 && (c == 0 || c == kMazeColumns - 1);
      // The tunnel's ends are merely exempt here; the table of places below demands that they are
      // open.
      if (edge && !tunnelEnd && maze.At(c, r) != '#') FailCell(maze, c, r, "on the maze's edge must be a wall");
    }
  }

  // Fixed places of play: each must be open floor.
  struct Place {
    // Both column bounds are inclusive.
    int row, fromColumn, toColumn;
    const char* reason;
  };
  constexpr Place kPlaces[] = {
      {14, 0, 5, "the tunnel must run off the left edge along row 14"},
      {14, 22, 27, "the tunnel must run off the right edge along row 14"},
      {11, 9, 18, "row 11 must be open in front of the ghost house (ghost 0 starts at (40, 32))"},
      {17, 9, 18, "row 17 must be open below the ghost house (the fruit stands at (40, 50))"},
      {23, 12, 15, "row 23 must be open around the player's start (40, 68)"},
  };
  for (const Place& place : kPlaces) {
    for (int c = place.fromColumn; c <= place.toColumn; ++c) {
      if (!IsOpen(maze.At(c, place.row))) FailCell(maze, c, place.row, place.reason);
    }
  }
  // With rows 11 and 17 from the table above, these columns close a ring of open floor around the
  // house.
  for (int column : {9, 18}) {
    for (int r = 11; r <= 17; ++r) {
      if (!IsOpen(maze.At(column, r))) {
        FailCell(maze, column, r, "columns 9 and 18 must be open beside the ghost house, rows 11 to 17");
      }
    }
  }

  // Power pellets exactly at the PelletTable's cells, and 240 dots.
  for (std::size_t n = 0; n < kPelletCells.size(); ++n) {
    auto [c, r] = kPelletCells[n];
    if (maze.At(c, r) != 'o') {
      FailCell(maze, c, r, "must hold a power pellet 'o' (PelletTable entry " + std::to_string(n + 1) + ")");
    }
  }
  int dots = 0;
  for (int r = 0; r < kMazeRows; ++r) {
    for (int c = 0; c < kMazeColumns; ++c) {
      char cell = maze.At(c, r);
      if (cell == '.') ++dots;
      // Together with the loop above this leaves exactly four power pellets: the table's cells
      // must hold one and no other cell may.
      bool tabled =
          std::any_of(kPelletCells.begin(), kPelletCells.end(), [&](const auto& p) { return p[0] == c && p[1] == r; });
      if (cell == 'o' && !tabled) FailCell(maze, c, r, "holds a power pellet, but the PelletTable has none there");
    }
  }
  // A wrong total belongs to no single cell, so the message names just the source.
  if (dots != 240) {
    Fail(maze.sourceName + ": the maze holds " + std::to_string(dots) +
         " dots, expected 240 (with the 4 power pellets, the 244 edible cells of a level)");
  }

  // Left and right mirror each other.
  for (int r = 0; r < kMazeRows; ++r) {
    // Half the columns are enough: column 0 is compared with 27, and column 13 with 14.
    for (int c = 0; c < kMazeColumns / 2; ++c) {
      if (maze.At(c, r) != maze.At(kMazeColumns - 1 - c, r)) {
        FailCell(maze, c, r, "differs from its mirror " + CellName(kMazeColumns - 1 - c, r));
      }
    }
  }

  // No dead ends: a ghost never turns back by itself, so it would stay stuck there.
  for (int r = 0; r < kMazeRows; ++r) {
    for (int c = 0; c < kMazeColumns; ++c) {
      if (!OpenNeighbour(maze, c, r)) continue;
      int exits = 0;
      // The columns are passed unwrapped so that OpenNeighbour can apply the tunnel. Cell (0, 14)
      // counts (1, 14) and, through column -1, (27, 14), which makes two exits.
      for (auto [dc, dr] : kSteps) exits += OpenNeighbour(maze, c + dc, r + dr) ? 1 : 0;
      if (exits < 2) FailCell(maze, c, r, "is a dead end");
    }
  }

  // Every floor cell can be reached from the player's start, so every dot can be eaten.
  std::set<std::pair<int, int>> seen;
  // A depth-first search from a cell that the row 23 check has shown to be open.
  std::vector<std::pair<int, int>> todo{{13, 23}};
  while (!todo.empty()) {
    auto [c, r] = todo.back();
    todo.pop_back();
    // A cell can be put on the list by several neighbours before its turn; it is expanded the
    // first time and dropped afterwards.
    if (!seen.insert({c, r}).second) continue;
    for (auto [dc, dr] : kSteps) {
      // The wrapped column is what gets stored, so a cell has one entry in seen. The test below
      // still takes the raw column, or every row would join its two edges.
      int nc = (c + dc + kMazeColumns) % kMazeColumns;
      if (OpenNeighbour(maze, c + dc, r + dr)) todo.push_back({nc, r + dr});
    }
  }
  for (int r = 0; r < kMazeRows; ++r) {
    for (int c = 0; c < kMazeColumns; ++c) {
      if (OpenNeighbour(maze, c, r) && !seen.count({c, r})) {
        FailCell(maze, c, r, "cannot be reached from the player's start");
      }
    }
  }
}

namespace {

// Wall cells for drawing: walls, the door, and everything beyond the grid.
bool Solid(const Maze& maze, int column, int row) {
  // Counting the outside as wall keeps outlines from forming along the grid's border, and it
  // spares At a position outside the grid.
  if (!Inside(column, row)) return true;
  char cell = maze.At(column, row);
  return cell == '#' || cell == '-';
}

// The walls of the whole maze, a pixel at a time (the picture's x 1 to 84 and y 0 to
// 92). Lines run through the middle of the wall cells that border floor: a line joins
// two neighbouring wall cells when floor lies along the join, so every block of walls
// gets an outline, with its corners rounded. Pixels inside a block (every cell they
// touch is a wall) take the fill colour: all of them, or with "edge" only those next to
// the outline.
struct WallPicture {
  static constexpr int kWidth = 3 * kMazeColumns;
  static constexpr int kHeight = 3 * kMazeRows;
  std::array<std::array<int, kWidth>, kHeight> pixel;
};

// Works in passes over the whole picture: first each pixel of a wall cell is sorted into line,
// inside or neither, then the colours are set, then small holes are closed. The sorting has to be
// complete before colouring, because the edge test looks across cell borders.
WallPicture DrawWalls(const Maze& maze, int line, int fill, bool edgeOnly) {
  WallPicture picture;
  for (auto& row : picture.pixel) row.fill(kTransparent);
  std::array<std::array<bool, WallPicture::kWidth>, WallPicture::kHeight> inside{}, onLine{};
  auto floorAt = [&](int column, int row) { return !Solid(maze, column, row); };
  for (int r = 0; r < kMazeRows; ++r) {
    for (int c = 0; c < kMazeColumns; ++c) {
      // The door has its own picture, so nothing is drawn in its cells. It still counts as solid
      // for its neighbours, whose lines therefore run up to it.
      if (!Solid(maze, c, r) || maze.At(c, r) == '-') continue;
      bool arm[4];
      for (int d = 0; d < 4; ++d) {
        auto [dc, dr] = kSteps[static_cast<std::size_t>(d)];
        int nc = c + dc, nr = r + dr;
        // Solid is true beyond the grid, so Inside is asked separately; otherwise lines would run
        // off the picture.
        if (!Inside(nc, nr) || !Solid(maze, nc, nr)) {
          arm[d] = false;
        } else if (dc == 0) {  // a vertical join: floor beside either cell
          // The test looks at both cells of the join, so two neighbouring walls reach the same
          // answer and their lines meet at the shared border.
          arm[d] = floorAt(c - 1, r) || floorAt(c + 1, r) || floorAt(c - 1, nr) || floorAt(c + 1, nr);
        } else {  // a horizontal join: floor above or below either cell
          arm[d] = floorAt(c, r - 1) || floorAt(c, r + 1) || floorAt(nc, r - 1) || floorAt(nc, r + 1);
        }
      }
      // Tests the cells that pixel (i, j) touches. The corner pixel (0, 0) looks at its own cell
      // and those to the west, north and north-west; (1, 0) at its own and the north one; the
      // middle at its own alone.
      auto insidePixel = [&](int i, int j) {
        for (int dc = (i == 0 ? -1 : 0); dc <= (i == 2 ? 1 : 0); ++dc) {
          for (int dr = (j == 0 ? -1 : 0); dr <= (j == 2 ? 1 : 0); ++dr) {
            if (!Solid(maze, c + dc, r + dr)) return false;
          }
        }
        return true;
      };
      bool lineAt[3][3] = {};
      const int arms = arm[0] + arm[1] + arm[2] + arm[3];
      // The first index is the column and the second the row, so [1][0] is the middle of the top
      // side.
      lineAt[1][0] = arm[0];
      lineAt[2][1] = arm[1];
      lineAt[1][2] = arm[2];
      lineAt[0][1] = arm[3];
      // With exactly two arms, north and south differ just when one arm is vertical and the other
      // horizontal; a straight line has both or neither.
      const bool corner = arms == 2 && arm[0] != arm[2];
      bool middleInside = insidePixel(1, 1);
      // Arms to the north and east leave the middle off the line and give it the state of pixel
      // (0, 2), at the bottom left.
      if (corner) {
        // Round the corner: the middle pixel goes with the side away from the bend.
        middleInside = insidePixel(arm[1] ? 0 : 2, arm[0] ? 2 : 0);
      } else if (arms > 0) {
        // Any other set of arms runs through the middle. A cell without arms gets no line at all.
        lineAt[1][1] = true;
      }
      for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
          auto y = static_cast<std::size_t>(3 * r + j);
          auto x = static_cast<std::size_t>(3 * c + i);
          onLine[y][x] = lineAt[i][j];
          inside[y][x] = !lineAt[i][j] && (i == 1 && j == 1 ? middleInside : insidePixel(i, j));
        }
      }
    }
  }
  for (int y = 0; y < WallPicture::kHeight; ++y) {
    for (int x = 0; x < WallPicture::kWidth; ++x) {
      auto uy = static_cast<std::size_t>(y);
      auto ux = static_cast<std::size_t>(x);
      if (onLine[uy][ux]) {
        picture.pixel[uy][ux] = line;
        continue;
      }
      // Wall pixels on the floor side of a line are neither line nor inside and stay transparent.
      if (!inside[uy][ux]) continue;
      bool nearLine = false;
      // Diagonal neighbours count too, so the edge also follows the outline around its corners.
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          int nx = x + dx, ny = y + dy;
          if (nx >= 0 && ny >= 0 && nx < WallPicture::kWidth && ny < WallPicture::kHeight &&
              onLine[static_cast<std::size_t>(ny)][static_cast<std::size_t>(nx)]) {
            nearLine = true;
          }
        }
      }
      if (!edgeOnly || nearLine) picture.pixel[uy][ux] = fill;
    }
  }
  // Close the small holes the edge leaves where outlines meet: an inside pixel with
  // three of its four sides drawn is drawn too.
  for (bool changed = edgeOnly; changed;) {
    changed = false;
    for (int y = 0; y < WallPicture::kHeight; ++y) {
      for (int x = 0; x < WallPicture::kWidth; ++x) {
        auto uy = static_cast<std::size_t>(y);
        auto ux = static_cast<std::size_t>(x);
        if (!inside[uy][ux] || picture.pixel[uy][ux] != kTransparent) continue;
        int drawn = 0;
        for (auto [dx, dy] : kSteps) {
          int nx = x + dx, ny = y + dy;
          // A side beyond the picture counts as drawn, as the outside counts as wall.
          bool outside = nx < 0 || ny < 0 || nx >= WallPicture::kWidth || ny >= WallPicture::kHeight;
          if (outside || picture.pixel[static_cast<std::size_t>(ny)][static_cast<std::size_t>(nx)] != kTransparent) {
            ++drawn;
          }
        }
        if (drawn >= 3) {
          picture.pixel[uy][ux] = fill;
          changed = true;
        }
      }
    }
  }
  return picture;
}

Tile CutTile(const WallPicture& picture, int c, int r) {
  Tile tile = EmptyTile(3);
  for (std::size_t j = 0; j < 3; ++j) {
    for (std::size_t i = 0; i < 3; ++i) {
      tile.pixel[j][i] = picture.pixel[static_cast<std::size_t>(3 * r) + j][static_cast<std::size_t>(3 * c) + i];
    }
  }
  return tile;
}

bool SamePicture(const Tile& a, const Tile& b) { return a.pixel == b.pixel; }

}  // namespace

// Floor cells take fixed tile numbers, and wall and door pictures get theirs in order of first
// appearance, row by row. A changed maze can therefore renumber its wall tiles.
MapTiles BuildMapTiles(const Maze& maze, const PictureSheet& mapSheet) {
  MapTiles map;
  for (const auto& [number, tile] : mapSheet.numbered) {
    if (number != kDotTile && number != kPelletTile && number != kEmptyTile) {
      Fail("maptiles: tile " + std::to_string(number) +
           " has a picture, but only the floor tiles 32, 33 and 40 are drawn; walls come from the maze");
    }
    if (tile.size != 3) Fail("maptiles: tile " + std::to_string(number) + " is not 3 x 3");
    map.tiles[number] = tile;
  }
  CheckTilesPresent(map.tiles, {kDotTile, kPelletTile, kEmptyTile}, "maptiles");
  auto door = mapSheet.named.find("door");
  if (door == mapSheet.named.end()) Fail("maptiles: the picture 'door' is missing, but the maze has a door");
  // Without settings in the sheet the lines take colour 9 and the inside stays transparent.
  const WallPicture walls =
      DrawWalls(maze, mapSheet.wallLine.value_or(9), mapSheet.wallFill.value_or(kTransparent), mapSheet.wallEdgeOnly);

  std::vector<Tile> pictures;  // in the order of their numbers
  // Turns a picture's index into its tile number by stepping over the floor tiles 32, 33 and 40:
  // index 31 gives 31, index 32 gives 34, index 37 gives 39 and index 38 gives 41.
  auto numberOf = [&](int index) {
    int number = 0;
    for (int n = 0;; ++number) {
      if (number == kDotTile || number == kPelletTile || number == kEmptyTile) continue;
      if (n++ == index) return number;
    }
  };
  for (int r = 0; r < kMazeRows; ++r) {
    for (int c = 0; c < kMazeColumns; ++c) {
      char cell = maze.At(c, r);
      if (cell == '.' || cell == 'o' || cell == '_') {
        map.cell[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = cell == '.'   ? kDotTile
                                                                             : cell == 'o' ? kPelletTile
                                                                                           : kEmptyTile;
        continue;
      }
      Tile tile = cell == '-' ? door->second : CutTile(walls, c, r);
      auto found = std::find_if(pictures.begin(), pictures.end(), [&](const Tile& t) { return SamePicture(t, tile); });
      // Taken before push_back, which may move the storage and invalidate found. For a new picture
      // it equals the old size, which is the place the picture is about to get.
      int index = static_cast<int>(found - pictures.begin());
      if (found == pictures.end()) pictures.push_back(tile);
      int number = numberOf(index);
      // The numbers 0 to 127 less three floor tiles leave 125: index 124 still gives 127. Staying
      // below 0x80 also lets EncodeMap write a lone cell as one byte.
      if (number > 127) Fail("maptiles: the maze needs more than 125 different wall pictures");
      map.cell[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = number;
      map.tiles[number] = tile;
    }
  }
  map.wallTileCount = static_cast<int>(pictures.size());
  return map;
}

// A byte below 0x80 is one cell; a byte from 0x80 up holds a run length in its low seven bits and
// is followed by the cell's value. The rows are joined first, so a run may go on from one row into
// the next.
Bytes EncodeMap(const MapTiles& map) {
  std::vector<int> cells;
  for (const auto& row : map.cell) cells.insert(cells.end(), row.begin(), row.end());
  Bytes out;
  for (std::size_t i = 0; i < cells.size();) {
    // A run stops at 127, since 0x80 + 127 = 255 is the largest byte. 130 equal cells become 0xFF
    // and the value, then 0x83 and the value.
    std::size_t run = 1;
    while (i + run < cells.size() && cells[i + run] == cells[i] && run < 127) ++run;
    // A lone value of 0x80 or more would read as a run length, so it would take the two-byte form
    // with count 1.
    if (run == 1 && cells[i] < 0x80) {
      out.push_back(static_cast<std::uint8_t>(cells[i]));
    } else {
      out.push_back(static_cast<std::uint8_t>(0x80 + run));
      out.push_back(static_cast<std::uint8_t>(cells[i]));
    }
    i += run;
  }
  return out;
}

// Undoes EncodeMap: the bytes 0x85 0x20 give five cells of 32, and 0x20 alone gives one. It
// accepts any number of cells, so the caller has to check the total.
std::vector<int> DecodeMap(const Bytes& file) {
  std::vector<int> cells;
  for (std::size_t i = 0; i < file.size();) {
    int count = 1;
    int value = file[i++];
    if (value >= 0x80) {
      count = value - 0x80;
      // If the file ends right after a run length, the run is filled with 0 instead of reading
      // past the end.
      value = i < file.size() ? file[i++] : 0;
    }
    cells.insert(cells.end(), static_cast<std::size_t>(count), value);
  }
  return cells;
}

}  // namespace datagen
