// SPDX-License-Identifier: MIT
#include "video/picture.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"
#include "video/mode.h"

namespace video {

uint8_t* Background = nullptr;
uint8_t* Scene = nullptr;
const support::DataBlock* TileSheet = nullptr;

// The game keeps every area inside the picture.  Should an area reach past
// the right or bottom edge, the cells outside are clipped: nothing is read
// or written there, neither on the screen nor in a buffer.  Colours use
// their low four bits.

namespace {

constexpr uint8_t kRows = kPictureHeight;

uint8_t* ScreenCell(int cellColumn, int row) {
    return platform::TextPage() + row * kScreenRowBytes + 2 * cellColumn + 1;
}

uint8_t* BufferCell(uint8_t* buffer, int cellColumn, int row) { return buffer + row * kCellColumns + cellColumn; }

void SetNibble(uint8_t* cell, uint8_t x, uint8_t colour) {
    colour &= 0x0F;
    if (x & 1) *cell = static_cast<uint8_t>((*cell & 0x0F) | (colour << 4));
    else *cell = static_cast<uint8_t>((*cell & 0xF0) | colour);
}

// The form of tile `tile` for the parity of x, or nullptr when the tile
// does not lie whole inside the sheet (then nothing is drawn).
const uint8_t* TileForm(uint8_t x, uint8_t tile, uint8_t tileBytes) {
    if (TileSheet == nullptr || TileSheet->data == nullptr) return nullptr;
    const uint32_t start = static_cast<uint32_t>(tile) * tileBytes;
    if (start + tileBytes > TileSheet->size) return nullptr;
    return TileSheet->data + start + ((x & 1) ? 0 : tileBytes / 2);
}

// The part of a block of `cells` x `rows` from cell column `first` and row
// `y` that lies inside the picture: its cells across and its rows (either
// may be 0).
struct Clipped {
    int cells, rows;
};
Clipped Clip(int first, int y, int cells, int rows) {
    return {std::max(0, std::min(cells, kCellColumns - first)), std::max(0, std::min(rows, kRows - y))};
}

// Where cells lie: on the screen (the attribute bytes of the text page) or
// in the Scene buffer.
struct ScreenCells {
    static constexpr int kStep = 2, kRowBytes = kScreenRowBytes;
    static uint8_t* At(int cellColumn, int row) { return ScreenCell(cellColumn, row); }
};
struct SceneCells {
    static constexpr int kStep = 1, kRowBytes = kCellColumns;
    static uint8_t* At(int cellColumn, int row) { return BufferCell(Scene, cellColumn, row); }
};

// Draws `size` rows of `cells` (value, mask) pairs from pixel (x, y), as
// far as they lie inside the picture: cell := (cell AND mask) OR value.
template <typename Cells>
void DrawForm(const uint8_t* form, uint8_t x, uint8_t y, int size, int cells) {
    const Clipped shown = Clip(x >> 1, y, cells, size);
    if (!shown.cells || !shown.rows) return;
    uint8_t* at = Cells::At(x >> 1, y);
    for (int r = 0; r < shown.rows; ++r, at += Cells::kRowBytes, form += 2 * cells)
        for (int c = 0; c < shown.cells; ++c) {
            uint8_t* cell = at + c * Cells::kStep;
            *cell = static_cast<uint8_t>((*cell & form[2 * c + 1]) | form[2 * c]);
        }
}

void PutTile(uint8_t x, uint8_t y, uint8_t tile, uint8_t tileBytes, int size) {
    if (const uint8_t* form = TileForm(x, tile, tileBytes)) DrawForm<ScreenCells>(form, x, y, size, size == 3 ? 2 : 3);
}

void DrawTile(uint8_t x, uint8_t y, uint8_t tile, uint8_t tileBytes, int size) {
    if (Scene == nullptr) return;
    if (const uint8_t* form = TileForm(x, tile, tileBytes)) DrawForm<SceneCells>(form, x, y, size, size == 3 ? 2 : 3);
}

// Copies `rows` rows of `cells` cells from a buffer to the screen or the
// Scene, `from` and `to` their first cells.
template <typename To>
void CopyRows(const uint8_t* from, uint8_t* to, int cells, int rows) {
    for (int r = 0; r < rows; ++r, from += kCellColumns, to += To::kRowBytes) {
        if constexpr (To::kStep == 1) {
            std::memcpy(to, from, static_cast<size_t>(cells));
        } else {
            for (int c = 0; c < cells; ++c) to[c * To::kStep] = from[c];
        }
    }
}

// Copies the block of kBlockCells x kBlockRows from pixel (x, y), as far as it lies
// inside the picture, from a buffer to the same place of the screen or the
// Scene: row by row, as the machine's string moves do.
template <typename To, int kBlockCells, int kBlockRows>
void CopyBlock(const uint8_t* from, uint8_t x, uint8_t y) {
    const Clipped shown = Clip(x >> 1, y, kBlockCells, kBlockRows);
    if (!shown.cells || !shown.rows) return;
    from += y * kCellColumns + (x >> 1);
    uint8_t* to = To::At(x >> 1, y);
    // A whole block (every one but at the picture's edges) in moves of a
    // size known here.
    if (shown.cells == kBlockCells && shown.rows == kBlockRows) CopyRows<To>(from, to, kBlockCells, kBlockRows);
    else CopyRows<To>(from, to, shown.cells, shown.rows);
}

}  // namespace

// ---- direct operations ---------------------------------------------------------------

void ClearScreen(uint8_t colour) {
    const uint8_t attribute = static_cast<uint8_t>((colour & 0x0F) * 0x11);
    uint8_t* page = platform::TextPage();
    for (uint16_t i = 0; i < kBufferBytes; ++i) {
        page[2 * i] = kHalfBlock;
        page[2 * i + 1] = attribute;
    }
}

void PutPixel(uint8_t x, uint8_t y, uint8_t colour) {
    if (x >= kPictureWidth || y >= kRows) return;
    SetNibble(ScreenCell(x >> 1, y), x, colour);
}

void DrawHLine(uint8_t x, uint8_t y, uint8_t length, uint8_t colour) {
    if (y >= kRows || x >= kPictureWidth) return;
    int remaining = length;
    if (x + remaining > kPictureWidth) remaining = kPictureWidth - x;
    if (remaining <= 0) return;
    colour &= 0x0F;
    int cell = x >> 1;
    if (x & 1) {
        SetNibble(ScreenCell(cell, y), 1, colour);
        ++cell;
        --remaining;
    }
    if (remaining >= 2) {
        const uint8_t attribute = static_cast<uint8_t>(colour * 0x11);
        for (int n = remaining >> 1; n > 0; --n, ++cell) {
            uint8_t* attr = ScreenCell(cell, y);
            attr[-1] = kHalfBlock;
            attr[0] = attribute;
        }
    }
    if (remaining & 1) SetNibble(ScreenCell(cell, y), 0, colour);
}

void DrawVLine(uint8_t x, uint8_t y, uint8_t length, uint8_t colour) {
    if (x >= kPictureWidth) return;
    for (int row = y; row < y + length && row < kRows; ++row) SetNibble(ScreenCell(x >> 1, row), x, colour);
}

// Corners given in the wrong order (x2 < x1 or y2 < y1) draw nothing.
void FillRect(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t colour) {
    if (x2 < x1 || y2 < y1) return;
    if (x1 == x2) {
        DrawVLine(x1, y1, static_cast<uint8_t>(y2 - y1 + 1), colour);
        return;
    }
    for (int row = y1; row <= y2; ++row)
        DrawHLine(x1, static_cast<uint8_t>(row), static_cast<uint8_t>(x2 - x1 + 1), colour);
}

void DrawBox(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t colour) {
    if (x2 < x1 || y2 < y1) return;
    const auto width = static_cast<uint8_t>(x2 - x1 + 1);
    const auto height = static_cast<uint8_t>(y2 - y1 + 1);
    DrawHLine(x1, y1, width, colour);
    DrawHLine(x1, y2, width, colour);
    DrawVLine(x1, y1, height, colour);
    DrawVLine(x2, y1, height, colour);
}

void PutTile3(uint8_t x, uint8_t y, uint8_t tile) { PutTile(x, y, tile, kTile3Bytes, 3); }
void PutTile5(uint8_t x, uint8_t y, uint8_t tile) { PutTile(x, y, tile, kTile5Bytes, 5); }

// ---- buffer operations ------------------------------------------------------------------
// Before InitVideo and after VideoExit there are no buffers: the buffer
// operations then do nothing.

void SetNormalRoles() {
    Background = Buffer1;
    Scene = Buffer2;
}

void SetSwappedRoles() {
    Background = Buffer2;
    Scene = Buffer1;
}

void ClearBackground() {
    if (Background != nullptr) std::memset(Background, 0, kBufferBytes);
}

void CopyBackgroundToScene() {
    if (Background != nullptr && Scene != nullptr) std::memcpy(Scene, Background, kBufferBytes);
}

void CopySceneToScreen() {
    if (Scene == nullptr) return;
    uint8_t* page = platform::TextPage();
    for (uint16_t i = 0; i < kBufferBytes; ++i) page[2 * i + 1] = Scene[i];
}

void DrawTile3(uint8_t x, uint8_t y, uint8_t tile) { DrawTile(x, y, tile, kTile3Bytes, 3); }
void DrawTile5(uint8_t x, uint8_t y, uint8_t tile) { DrawTile(x, y, tile, kTile5Bytes, 5); }

void RestoreBlock(uint8_t x, uint8_t y) {
    if (Background == nullptr || Scene == nullptr) return;
    CopyBlock<SceneCells, 4, 8>(Background, x, y);
}

void ShowBlock4x3(uint8_t x, uint8_t y) {
    if (Scene == nullptr) return;
    CopyBlock<ScreenCells, 2, 3>(Scene, x, y);
}

void ShowBlock8x8(uint8_t x, uint8_t y) {
    if (Scene == nullptr) return;
    CopyBlock<ScreenCells, 4, 8>(Scene, x, y);
}

void ClearBackgroundBlock(uint8_t x, uint8_t y) {
    if (Background == nullptr) return;
    const Clipped shown = Clip(x >> 1, y, 2, 3);
    for (int r = 0; r < shown.rows; ++r)
        std::memset(BufferCell(Background, x >> 1, y + r), 0, static_cast<size_t>(shown.cells));
}

}  // namespace video
