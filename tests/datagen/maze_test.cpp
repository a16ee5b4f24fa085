// SPDX-License-Identifier: MIT
// The maze's checks, on the real maze and on copies broken one way each.
#include "datagen/maze.h"

#include <algorithm>
#include <array>
#include <set>

#include "datagen_fixture.h"

namespace datagen_test {
namespace {

using datagen::kMazeColumns;
using datagen::kMazeRows;

std::vector<std::string> RealRows() {
  datagen::Maze maze = datagen::ParseMaze(RealSource("maze.txt"));
  return {maze.rows.begin(), maze.rows.end()};
}

// A maze source with one row per line, so row r stands on line r + 1.
datagen::Source MazeSource(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += row + "\n";
  return datagen::MakeSource("data/maze.txt", text);
}

std::string CheckRows(const std::vector<std::string>& rows) {
  return FailureOf([&] { datagen::CheckMaze(datagen::ParseMaze(MazeSource(rows))); });
}

// Sets a cell and its mirror image, so that a case breaks one rule only.
void SetBoth(std::vector<std::string>& rows, int column, int row, char cell) {
  rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = cell;
  rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(kMazeColumns - 1 - column)] = cell;
}

TEST(Maze, TheRealMazeMeetsEveryConstraint) { EXPECT_EQ(CheckRows(RealRows()), ""); }

struct BrokenMaze {
  const char* name;
  std::function<void(std::vector<std::string>&)> breakIt;
  const char* message;  // what the failure must say, place included
};
void PrintTo(const BrokenMaze& c, std::ostream* os) { *os << c.name; }

class BrokenMazes : public testing::TestWithParam<BrokenMaze> {};

TEST_P(BrokenMazes, FailNamingThePlace) {
  std::vector<std::string> rows = RealRows();
  GetParam().breakIt(rows);
  std::string failure = CheckRows(rows);
  EXPECT_NE(failure.find(GetParam().message), std::string::npos) << "failure: " << failure;
}

// Cells of the real maze used below: (1, 1) is the top-left dot, (2, 1) the dot to its
// right; (9, 8) empty floor beside the house; (0, 14) the tunnel's left end.
const BrokenMaze kBrokenMazes[] = {
    {"a_dot_less", [](auto& rows) { rows[1][1] = '_'; }, "the maze holds 239 dots, expected 240"},
    {"a_pellet_moved",
     [](auto& rows) {
       rows[3][1] = '.';
       rows[4][1] = 'o';
     },
     "data/maze.txt:4: cell (1, 3): must hold a power pellet 'o' (PelletTable entry 1)"},
    {"an_extra_pellet", [](auto& rows) { rows[1][5] = 'o'; },
     "data/maze.txt:2: cell (5, 1): holds a power pellet, but the PelletTable has none there"},
    {"a_closed_tunnel", [](auto& rows) { SetBoth(rows, 2, 14, '#'); },
     "data/maze.txt:15: cell (2, 14): the tunnel must run off the left edge along row 14"},
    {"a_tunnel_end_walled", [](auto& rows) { SetBoth(rows, 0, 14, '#'); },
     "cell (0, 14): the tunnel must run off the left edge along row 14"},
    {"an_open_edge", [](auto& rows) { SetBoth(rows, 0, 1, '.'); }, "cell (0, 1): on the maze's edge must be a wall"},
    {"a_row_too_short", [](auto& rows) { rows[5].pop_back(); }, "data/maze.txt:6: row 5 has 27 cells, expected 28"},
    {"a_row_missing", [](auto& rows) { rows.pop_back(); },
     "the maze has 30 rows (840 cells), expected 31 rows of 28 cells (868)"},
    {"a_stray_character", [](auto& rows) { rows[1][3] = 'x'; }, "data/maze.txt:2: 'x' is not a maze character"},
    {"row_11_blocked", [](auto& rows) { SetBoth(rows, 12, 11, '#'); },
     "cell (12, 11): row 11 must be open in front of the ghost house"},
    {"row_17_blocked", [](auto& rows) { SetBoth(rows, 13, 17, '#'); },
     "cell (13, 17): row 17 must be open below the ghost house"},
    {"the_start_blocked", [](auto& rows) { SetBoth(rows, 13, 23, '#'); },
     "cell (13, 23): row 23 must be open around the player's start"},
    {"column_9_closed", [](auto& rows) { SetBoth(rows, 9, 13, '#'); },
     "cell (9, 13): columns 9 and 18 must be open beside the ghost house"},
    {"the_door_moved",
     [](auto& rows) {
       SetBoth(rows, 13, 12, '#');
       SetBoth(rows, 12, 12, '-');
     },
     "cell (12, 12): must be a wall of the ghost house"},
    {"the_house_open", [](auto& rows) { SetBoth(rows, 10, 14, '_'); },
     "cell (10, 14): must be a wall of the ghost house"},
    {"a_dot_in_the_house", [](auto& rows) { SetBoth(rows, 12, 14, '.'); },
     "cell (12, 14): inside the ghost house must be empty floor '_'"},
    {"not_symmetric",
     [](auto& rows) {
       rows[1][1] = '_';
       rows[8][9] = '.';
     },
     "cell (1, 1): differs from its mirror cell (26, 1)"},
    {"a_dead_end",
     [](auto& rows) {
       SetBoth(rows, 2, 1, '#');  // (1, 1) keeps one way out; two dots go ...
       SetBoth(rows, 9, 8, '.');  // ... and come back beside the house
     },
     "cell (1, 1): is a dead end"},
};

INSTANTIATE_TEST_SUITE_P(Maze, BrokenMazes, testing::ValuesIn(kBrokenMazes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Maze, MapFileDecodesToTheGridAndItsTiles) {
  datagen::Maze maze = datagen::ParseMaze(RealSource("maze.txt"));
  datagen::PictureSheet sheet = datagen::ParsePictureSheet(RealSource("maptiles.txt"));
  datagen::MapTiles map = datagen::BuildMapTiles(maze, sheet);
  std::vector<int> cells = datagen::DecodeMap(datagen::EncodeMap(map));
  ASSERT_EQ(cells.size(), 868u);
  int dots = 0;
  std::set<int> walls;
  for (int r = 0; r < kMazeRows; ++r) {
    for (int c = 0; c < kMazeColumns; ++c) {
      int value = cells[static_cast<std::size_t>(c + 28 * r)];
      char cell = maze.At(c, r);
      const int floorCode = cell == '.' ? 0x20 : cell == 'o' ? 0x21 : cell == '_' ? 0x28 : -1;
      if (floorCode >= 0) {
        EXPECT_EQ(value, floorCode) << "cell " << c << ", " << r;
      }
      if (floorCode < 0) {
        // A wall's tile must decode as a wall (any value but the three floor codes)
        // and have a picture in the sheet.
        EXPECT_TRUE(value != 0x20 && value != 0x21 && value != 0x28) << "cell " << c << ", " << r;
        EXPECT_TRUE(map.tiles.count(value)) << "tile " << value;
        walls.insert(value);
      }
      dots += value == 0x20;
    }
  }
  EXPECT_EQ(dots, 240);
  EXPECT_GE(walls.size(), 10u);
  for (auto [c, r] : std::array<std::array<int, 2>, 4>{{{1, 3}, {26, 3}, {26, 23}, {1, 23}}}) {
    EXPECT_EQ(cells[static_cast<std::size_t>(c + 28 * r)], 0x21);
  }
}

TEST(Maze, RunsSplitAt127AndHighValuesAlwaysRun) {
  datagen::MapTiles map;
  for (auto& row : map.cell) row.fill(0x28);
  map.cell[30][27] = 0x90;  // a value a single byte cannot hold
  map.cell[0][0] = 5;
  datagen::Bytes file = datagen::EncodeMap(map);
  // 5 alone, then 866 cells of 0x28 in runs of 127 (6 x 127 = 762, then 104), then 0x90.
  datagen::Bytes expected{5};
  for (int i = 0; i < 6; ++i) expected.insert(expected.end(), {0xFF, 0x28});
  expected.insert(expected.end(), {0x80 + 104, 0x28, 0x81, 0x90});
  EXPECT_EQ(file, expected);
  EXPECT_EQ(datagen::DecodeMap(file).size(), 868u);
}

TEST(Maze, EveryWallJoinsItsNeighbours) {
  // Where two wall cells border floor side by side, the line of each runs to the shared
  // edge, so the outline has no gap: the pixels on both sides of the edge are drawn.
  datagen::Maze maze = datagen::ParseMaze(RealSource("maze.txt"));
  datagen::MapTiles map = datagen::BuildMapTiles(maze, datagen::ParsePictureSheet(RealSource("maptiles.txt")));
  auto solid = [&](int c, int r) {
    return c < 0 || r < 0 || c >= kMazeColumns || r >= kMazeRows || maze.At(c, r) == '#' || maze.At(c, r) == '-';
  };
  auto pixel = [&](int c, int r, int i, int j) {
    const datagen::Tile& tile = map.tiles.at(map.cell[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
    return tile.pixel[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)];
  };
  for (int r = 0; r < kMazeRows; ++r) {
    for (int c = 0; c + 1 < kMazeColumns; ++c) {
      // A horizontal run of wall with floor directly above both cells.
      if (solid(c, r) && solid(c + 1, r) && r > 0 && !solid(c, r - 1) && !solid(c + 1, r - 1)) {
        EXPECT_NE(pixel(c, r, 2, 1), datagen::kTransparent) << "cell " << c << ", " << r;
        EXPECT_NE(pixel(c + 1, r, 0, 1), datagen::kTransparent) << "cell " << c + 1 << ", " << r;
      }
    }
  }
}

}  // namespace
}  // namespace datagen_test
