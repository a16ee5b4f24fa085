// SPDX-License-Identifier: MIT
// The 160 x 100 picture: the cell layout of the screen and of the two
// off-screen buffers, the drawing primitives and the tile sheets.
//
// Pixel (x, y): x 0..159, y 0..99.  Two pixels share a cell byte, the even-x
// pixel in the low nibble.  On the screen (the text page at B800) cell
// (cx, y) is the attribute byte at y * 160 + 2 * cx + 1, whose character is
// the left half block; in a buffer it is the byte at y * 80 + cx.
#pragma once

#include <cstdint>

#include "support/datafile.h"

namespace video {

constexpr uint8_t kPictureWidth = 160;
constexpr uint8_t kPictureHeight = 100;
constexpr uint8_t kCellColumns = 80;
constexpr uint16_t kBufferBytes = 8000;
constexpr uint16_t kScreenRowBytes = 160;
constexpr uint8_t kHalfBlock = 0xDD;  // left half block: foreground left, background right
constexpr uint8_t kTile3Bytes = 24;
constexpr uint8_t kTile5Bytes = 60;

// The roles of Buffer1 and Buffer2 (see SetNormalRoles, SetSwappedRoles).
extern uint8_t* Background;
extern uint8_t* Scene;
// The tile sheet the tile operations read: the loaded SPRITES or MAPTILES
// block (video::TileSheet = &SpritesBlock).  A tile that does not lie whole
// inside the block is not drawn.
extern const support::DataBlock* TileSheet;

// ---- direct operations: they write the screen
void ClearScreen(uint8_t colour);
void PutPixel(uint8_t x, uint8_t y, uint8_t colour);
void DrawHLine(uint8_t x, uint8_t y, uint8_t length, uint8_t colour);
void DrawVLine(uint8_t x, uint8_t y, uint8_t length, uint8_t colour);
void FillRect(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t colour);
void DrawBox(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t colour);
void PutTile3(uint8_t x, uint8_t y, uint8_t tile);
void PutTile5(uint8_t x, uint8_t y, uint8_t tile);

// ---- buffer operations
void SetNormalRoles();   // Background := Buffer1, Scene := Buffer2
void SetSwappedRoles();  // Background := Buffer2, Scene := Buffer1
void ClearBackground();
void CopyBackgroundToScene();
void CopySceneToScreen();
void DrawTile3(uint8_t x, uint8_t y, uint8_t tile);  // into the Scene
void DrawTile5(uint8_t x, uint8_t y, uint8_t tile);  // into the Scene
void RestoreBlock(uint8_t x, uint8_t y);             // 4 cells x 8 rows, Background to Scene
void ShowBlock4x3(uint8_t x, uint8_t y);             // 2 cells x 3 rows, Scene to screen
void ShowBlock8x8(uint8_t x, uint8_t y);             // 4 cells x 8 rows, Scene to screen
void ClearBackgroundBlock(uint8_t x, uint8_t y);     // 2 cells x 3 rows of the Background := 0

}  // namespace video
