// SPDX-License-Identifier: MIT
// Decoding MAP.DAT into the grid: the run-length rule, and files that are
// short, long or garbage.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "game/maze.h"
#include "harness/harness.h"
#include "support/assets.h"

namespace {

using namespace game;

// Points the MAP block at `bytes`, which sit inside a larger buffer whose
// bytes after the block are `after`, so that a read past the block's end
// shows in the grid.
class MapFixture : public ::testing::Test {
protected:
    void Load(const std::vector<uint8_t>& bytes, uint8_t after = PelletCell) {
        storage_.assign(bytes.begin(), bytes.end());
        storage_.resize(bytes.size() + 512, after);
        shell::MapBlock.data = storage_.data();
        shell::MapBlock.size = static_cast<uint16_t>(bytes.size());
        shell::MapBlock.end = storage_.data() + bytes.size();
    }
    void Fill(CellCode code) { std::memset(MazeGrid, code, MazeCells); }
    void TearDown() override { shell::MapBlock = support::DataBlock(); }
    std::vector<uint8_t> storage_;
};

TEST_F(MapFixture, RunsSinglesAndValueMapping) {
    Fill(EmptyCell);
    // Five dots, one dot, three walls of tile 0x41, a pellet, an empty floor.
    Load({0x85, 0x20, 0x20, 0x83, 0x41, 0x21, 0x28});
    DecodeMap();
    const CellCode want[] = {DotCell,  DotCell,  DotCell,  DotCell,    DotCell,  DotCell,
                             WallCell, WallCell, WallCell, PelletCell, EmptyCell};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(MazeGrid[i], want[i]) << i;
    // The cells the file does not reach keep their codes.
    EXPECT_EQ(MazeGrid[11], EmptyCell);
    EXPECT_EQ(MazeGrid[MazeCells - 1], EmptyCell);
}

TEST_F(MapFixture, RunOfZeroCellsProducesNothing) {
    Fill(EmptyCell);
    Load({0x80, 0x20, 0x00});
    DecodeMap();
    EXPECT_EQ(MazeGrid[0], WallCell);
    EXPECT_EQ(MazeGrid[1], EmptyCell);
}

TEST_F(MapFixture, TruncatedRunReadsNothingPastTheBlock) {
    Fill(EmptyCell);
    // The run byte is the block's last: its value would lie beyond the end,
    // where the buffer holds pellets.
    Load({0x00, 0x85});
    DecodeMap();
    EXPECT_EQ(MazeGrid[0], WallCell);
    for (int i = 1; i < 8; ++i) EXPECT_EQ(MazeGrid[i], EmptyCell) << i;
}

TEST_F(MapFixture, OversizedFileFillsTheGridAndStops) {
    Fill(EmptyCell);
    // 7 runs of 127 dots (889 cells), then a run that would go far past the
    // grid's end; the grid lives in static memory with other variables after
    // it, so this test also runs under the sanitizers.
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 7; ++i) bytes.insert(bytes.end(), {0xFF, 0x20});
    bytes.insert(bytes.end(), {0xFF, 0x00});
    Load(bytes);
    DecodeMap();
    for (uint16_t i = 0; i < MazeCells; ++i) ASSERT_EQ(MazeGrid[i], DotCell) << i;
}

TEST_F(MapFixture, GarbageGivesOnlyCellCodes) {
    std::mt19937 random(2024);
    for (int round = 0; round < 50; ++round) {
        std::vector<uint8_t> bytes(random() % 4000);
        for (auto& b : bytes) b = static_cast<uint8_t>(random());
        Fill(0x77);  // not a cell code: shows cells the decoder did not touch
        Load(bytes, static_cast<uint8_t>(random()));
        DecodeMap();
        for (uint16_t i = 0; i < MazeCells; ++i) {
            const CellCode c = MazeGrid[i];
            ASSERT_TRUE(c == WallCell || c == DotCell || c == PelletCell || c == EmptyCell || c == 0x77)
                << "cell " << i << " holds " << int(c);
        }
    }
}

TEST_F(MapFixture, EmptyFileChangesNothing) {
    Fill(DotCell);
    Load({});
    DecodeMap();
    for (uint16_t i = 0; i < MazeCells; ++i) ASSERT_EQ(MazeGrid[i], DotCell);
}

TEST(FigureCells, ColumnAndRowRoundAsTheGridExpects) {
    for (int16_t x : {38, 39, 40}) EXPECT_EQ(ColumnOf(x), 13) << x;
    for (int16_t y : {50, 51, 52}) EXPECT_EQ(RowOf(y), 17) << y;
    EXPECT_EQ(RowOf(49), 16);
    EXPECT_EQ(OffsetX(39), 0);
    EXPECT_EQ(OffsetY(50), 0);
    EXPECT_EQ(OffsetY(49), 2);
}

// The generated MAP.DAT of the game.
TEST(GameMap, HoldsTheEdibleCellsAndFixedPlaces) {
    harness::ScratchDir dir;
    dir.CopyGameData();
    const std::string bytes = dir.Read("MAP.DAT");
    ASSERT_FALSE(bytes.empty());
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    shell::MapBlock.data = data.data();
    shell::MapBlock.size = static_cast<uint16_t>(data.size());
    shell::MapBlock.end = data.data() + data.size();
    std::memset(MazeGrid, 0x77, MazeCells);
    DecodeMap();
    shell::MapBlock = support::DataBlock();

    int dots = 0, pellets = 0, untouched = 0;
    for (CellCode c : MazeGrid) {
        dots += c == DotCell;
        pellets += c == PelletCell;
        untouched += c == 0x77;
    }
    EXPECT_EQ(untouched, 0);
    EXPECT_EQ(dots, 240);
    EXPECT_EQ(pellets, 4);
    for (const PelletEntry& p : PelletTable) {
        EXPECT_EQ(GridAt(p.column, p.row), PelletCell);
        EXPECT_EQ(p.x, 1 + 3 * p.column);
        EXPECT_EQ(p.y, 3 * p.row);
    }
    // The places where figures start, stand and pass must be open.
    EXPECT_TRUE(CellOpen(ColumnOf(PlayerStartX), RowOf(PlayerStartY)));
    EXPECT_TRUE(CellOpen(ColumnOf(PlayerStartX + 1), RowOf(PlayerStartY)));
    EXPECT_TRUE(CellOpen(ColumnOf(FruitX), RowOf(FruitY)));
    EXPECT_TRUE(CellOpen(ColumnOf(DoorFrontX), RowOf(DoorFrontY)));
    EXPECT_TRUE(CellOpen(0, 14));
    EXPECT_TRUE(CellOpen(27, 14));
}

}  // namespace
