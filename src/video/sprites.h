// SPDX-License-Identifier: MIT
// The sprites: the moving figures drawn into the Scene, shown on the screen
// and removed again once per frame, and the fixed refresh points (the power
// pellets) whose small area is carried to the screen every frame.
//
// Frame order: DrawSprites, ShowSprites, UndrawSprites, then move the figures.
#pragma once

#include <cstdint>

namespace video {

using TileRoutine = void (*)(uint8_t x, uint8_t y, uint8_t tile);
using AreaRoutine = void (*)(uint8_t x, uint8_t y);

struct Sprite {
    static constexpr uint16_t kHeapBytes = 40;  // its size on the heap
    int16_t x = 0;                              // left edge of the tile; written by the figure's owner
    int16_t y = 0;                              // top edge
    uint16_t tile = 0;                          // tile in the sprite sheet; the draw uses the low 8 bits
    int16_t areaX = 0;                          // the area last shown: the smaller of x and oldX
    int16_t areaY = 0;                          //   and of y and oldY at the last ShowSprites
    int16_t oldX = 0;                           // x at the last ShowSprites
    int16_t oldY = 0;                           // y at the last ShowSprites
    uint16_t tileSize = 5;                      // 3 or 5
    TileRoutine drawTile = nullptr;             // DrawTile3 or DrawTile5
    AreaRoutine showArea = nullptr;             // ShowBlock4x3 or ShowBlock8x8
    Sprite* next = nullptr;
};

// All sprites in creation order, which is the drawing order.
struct SpriteChain {
    Sprite* first = nullptr;
    Sprite* last = nullptr;
};

struct RefreshPoint {
    static constexpr uint16_t kHeapBytes = 16;  // its size on the heap
    uint8_t x = 0;
    uint8_t y = 0;
    RefreshPoint* next = nullptr;
};

struct RefreshChain {
    RefreshPoint* first = nullptr;
    RefreshPoint* last = nullptr;
};

extern SpriteChain SpriteList;
extern RefreshChain RefreshList;

// Creates a sprite on the heap and appends it to the SpriteList.
Sprite* AddSprite(uint8_t x, uint8_t y, uint16_t tile, uint16_t tileSize);
// Frees every sprite; the list is empty afterwards.
void DisposeSprites();
// Creates a point on the heap and appends it to the list.
void AddRefreshPoint(RefreshChain& list, uint8_t x, uint8_t y);
// Frees every point of the list; the list is empty afterwards.
void DisposeRefreshPoints(RefreshChain& list);

void DrawSprites();    // every sprite into the Scene, normal roles
void ShowSprites();    // every changed sprite area and every refresh area to the screen
void UndrawSprites();  // the Background back into the Scene under sprites and points
void HideSprites();    // every sprite's last shown picture off the Scene and the screen

}  // namespace video
