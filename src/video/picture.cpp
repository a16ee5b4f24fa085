// SPDX-License-Identifier: MIT
#include "video/picture.h"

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

bool InPicture(int cellColumn, int row) { return cellColumn < kCellColumns && row < kRows; }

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

// Draws `rows` rows of `cells` (value, mask) pairs: cell := (cell AND mask) OR value.
template <typename CellAt>
void DrawForm(const uint8_t* form, uint8_t x, uint8_t y, int rows, int cells, CellAt cellAt) {
    const int first = x >> 1;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cells; ++c) {
            const uint8_t value = form[(r * cells + c) * 2];
            const uint8_t mask = form[(r * cells + c) * 2 + 1];
            if (!InPicture(first + c, y + r)) continue;
            uint8_t* cell = cellAt(first + c, y + r);
            *cell = static_cast<uint8_t>((*cell & mask) | value);
        }
    }
}

void PutTile(uint8_t x, uint8_t y, uint8_t tile, uint8_t tileBytes, int size) {
    if (const uint8_t* form = TileForm(x, tile, tileBytes)) DrawForm(form, x, y, size, size == 3 ? 2 : 3, ScreenCell);
}

void DrawTile(uint8_t x, uint8_t y, uint8_t tile, uint8_t tileBytes, int size) {
    if (Scene == nullptr) return;
    if (const uint8_t* form = TileForm(x, tile, tileBytes))
        DrawForm(form, x, y, size, size == 3 ? 2 : 3, [](int cx, int row) { return BufferCell(Scene, cx, row); });
}

// Calls copy(cellColumn, row) for each cell of the block from pixel (x, y)
// that lies inside the picture.
template <typename Copy>
void ForBlock(uint8_t x, uint8_t y, int cells, int rows, Copy copy) {
    const int first = x >> 1;
    for (int r = y; r < y + rows; ++r)
        for (int c = first; c < first + cells; ++c)
            if (InPicture(c, r)) copy(c, r);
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
    ForBlock(x, y, 4, 8, [](int c, int r) { *BufferCell(Scene, c, r) = *BufferCell(Background, c, r); });
}

void ShowBlock4x3(uint8_t x, uint8_t y) {
    if (Scene == nullptr) return;
    ForBlock(x, y, 2, 3, [](int c, int r) { *ScreenCell(c, r) = *BufferCell(Scene, c, r); });
}

void ShowBlock8x8(uint8_t x, uint8_t y) {
    if (Scene == nullptr) return;
    ForBlock(x, y, 4, 8, [](int c, int r) { *ScreenCell(c, r) = *BufferCell(Scene, c, r); });
}

void ClearBackgroundBlock(uint8_t x, uint8_t y) {
    if (Background == nullptr) return;
    ForBlock(x, y, 2, 3, [](int c, int r) { *BufferCell(Background, c, r) = 0; });
}

}  // namespace video
