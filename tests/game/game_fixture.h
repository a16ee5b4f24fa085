// SPDX-License-Identifier: MIT
// A small world for the game's units on a virtual PC: fresh picture
// buffers, the player's sprite, a maze of our own drawing, and the loaded
// tile sheets where a test looks at pictures.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/bonus.h"
#include "game/ghosts.h"
#include "game/maze.h"
#include "game/player.h"
#include "harness/harness.h"
#include "harness/screen.h"
#include "support/assets.h"
#include "support/gamestate.h"
#include "video/font.h"
#include "support/datafile.h"
#include "video/mode.h"
#include "video/picture.h"
#include "video/sprites.h"

namespace gametest {

constexpr uint64_t kSafetyTicks = 2'000'000;

// Every cell a wall, then the given rows: '#' wall, '.' dot, 'o' pellet,
// '_' empty floor.  A row string may be shorter than 28 cells.
inline void SetMaze(const std::vector<std::pair<int, std::string>>& rows) {
    std::memset(game::MazeGrid, game::WallCell, game::MazeCells);
    for (const auto& [row, cells] : rows)
        for (size_t c = 0; c < cells.size() && c < 28; ++c) {
            const char ch = cells[c];
            game::MazeGrid[c + 28 * row] = ch == '.'   ? game::DotCell
                                           : ch == 'o' ? game::PelletCell
                                           : ch == '_' ? game::EmptyCell
                                                       : game::WallCell;
        }
}

// Opens the cells of one column from row `top` to row `bottom` with `code`.
inline void OpenColumn(int column, int top, int bottom, game::CellCode code) {
    for (int r = top; r <= bottom; ++r) game::MazeGrid[column + 28 * r] = code;
}

inline void Place(int16_t x, int16_t y, game::Direction heading, game::Direction requested) {
    video::Sprite& s = *game::Player.sprite;
    s.x = s.oldX = x;
    s.y = s.oldY = y;
    game::Player.Heading = heading;
    game::Player.RequestedDirection = requested;
}

inline int16_t PlayerX() { return game::Player.sprite->x; }
inline int16_t PlayerY() { return game::Player.sprite->y; }

using harness::ScreenPixel;

// Whether the screen shows exactly tile `tile` of the current sheet at
// (x, y) on a black ground: the tile is drawn again on a black patch of a
// copy of the page and the 5 x 5 pixels compared.
inline bool ShowsTile5(uint8_t x, uint8_t y, uint8_t tile) {
    uint8_t* page = platform::TextPage();
    std::vector<uint8_t> saved(page, page + 16000);
    uint8_t seen[5][5];
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) seen[r][c] = ScreenPixel(x + c, y + r);
    video::FillRect(x, y, static_cast<uint8_t>(x + 4), static_cast<uint8_t>(y + 4), 0);
    video::PutTile5(x, y, tile);
    bool same = true;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) same &= seen[r][c] == ScreenPixel(x + c, y + r);
    std::memcpy(page, saved.data(), saved.size());
    return same;
}

inline bool BlackArea(int x1, int y1, int x2, int y2) {
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (ScreenPixel(x, y) != 0) return false;
    return true;
}

// Runs `body` on a virtual PC with fresh buffers, no ghosts and the player
// and the fruit created and the font loaded; `sheets` also loads MAP,
// MAPTILES and SPRITES from the game's data.
inline void WithPlayer(const std::function<void()>& body, bool sheets = false) {
    harness::ScratchDir dir;
    dir.CopyGameData();
    harness::Pc pc;
    // A safety stop: a test that waits for ever ends with Ctrl-Break.
    pc.host().BreakAt(kSafetyTicks);
    const int code = pc.Run([&] {
        video::Buffer1 = static_cast<uint8_t*>(platform::GetMem(video::kBufferBytes));
        video::Buffer2 = static_cast<uint8_t*>(platform::GetMem(video::kBufferBytes));
        video::SetNormalRoles();
        video::ClearBackground();
        video::CopyBackgroundToScene();
        std::memset(platform::TextPage(), 0, 16000);
        if (sheets) {
            support::LoadDataFile(shell::MapBlock, "MAP");
            support::LoadDataFile(shell::MapTilesBlock, "MAPTILES");
            support::LoadDataFile(shell::SpritesBlock, "SPRITES");
            video::TileSheet = &shell::SpritesBlock;
        }
        shell::GameFont = video::LoadFont("FONTS");
        game::CreatePlayer();
        game::CreateBonus();
        // The first level of a game with three lives.
        game::Lives = 3;
        game::Level = game::TableLevel = 1;
        game::DotsLeft = game::EdibleCells;
        body();
    });
    EXPECT_EQ(code, 0) << "the program did not end in order";
}

}  // namespace gametest
