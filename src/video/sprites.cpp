// SPDX-License-Identifier: MIT
#include "video/sprites.h"

#include <algorithm>

#include "platform/platform.h"
#include "video/picture.h"

namespace video {

// Keeps the sprites in a chain whose records carry their own draw and show routines, chosen once
// by tile size. DrawSprites puts the pictures into the Scene, ShowSprites carries the touched
// areas to the screen, and UndrawSprites restores the Scene at x and y, so figures must not move
// before it. UndrawSprites relies on the roles DrawSprites set.
SpriteChain SpriteList;
RefreshChain RefreshList;

namespace {

// A sprite of a size other than 3 or 5 has no picture: it draws and shows nothing.
void NoTile(uint8_t, uint8_t, uint8_t) {}
void NoArea(uint8_t, uint8_t) {}

// Coordinates wrap at 8 bits: -1 becomes 255 and 256 becomes 0.
uint8_t Low8(int16_t v) { return static_cast<uint8_t>(v); }

}  // namespace

Sprite* AddSprite(uint8_t x, uint8_t y, uint16_t tile, uint16_t tileSize) {
    Sprite* s = platform::New<Sprite>();
    s->x = s->oldX = x;
    s->y = s->oldY = y;
    s->tile = tile;
    s->tileSize = tileSize;
    if (tileSize == 3) {
        s->drawTile = &DrawTile3;
        s->showArea = &ShowBlock4x3;
    } else if (tileSize == 5) {
        s->drawTile = &DrawTile5;
        s->showArea = &ShowBlock8x8;
    } else {
        s->drawTile = &NoTile;
        s->showArea = &NoArea;
    }
    s->next = nullptr;
    if (SpriteList.first == nullptr) SpriteList.first = s;
    else SpriteList.last->next = s;
    SpriteList.last = s;
    return s;
}

// Pointers returned by AddSprite dangle after this call.
void DisposeSprites() {
    Sprite* s = SpriteList.first;
    while (s != nullptr) {
        Sprite* next = s->next;
        platform::Dispose(s);
        s = next;
    }
    SpriteList = {};
}

void AddRefreshPoint(RefreshChain& list, uint8_t x, uint8_t y) {
    RefreshPoint* p = platform::New<RefreshPoint>();
    p->x = x;
    p->y = y;
    p->next = nullptr;
    if (list.first == nullptr) list.first = p;
    else list.last->next = p;
    list.last = p;
}

void DisposeRefreshPoints(RefreshChain& list) {
    RefreshPoint* p = list.first;
    while (p != nullptr) {
        RefreshPoint* next = p->next;
        platform::Dispose(p);
        p = next;
    }
    list = {};
}

void DrawSprites() {
    SetNormalRoles();
    for (Sprite* s = SpriteList.first; s != nullptr; s = s->next)
        s->drawTile(Low8(s->x), Low8(s->y), static_cast<uint8_t>(s->tile));
}

void ShowSprites() {
    for (Sprite* s = SpriteList.first; s != nullptr; s = s->next) {
        // The minimum must be taken before oldX is overwritten. With size 5, a move from y 20 to
        // 22 gives areaY 20, and its rows 20 to 27 cover both the old picture (20 to 24) and the
        // new one (22 to 26).
        s->areaX = std::min(s->x, s->oldX);
        s->oldX = s->x;
        s->areaY = std::min(s->y, s->oldY);
        s->oldY = s->y;
        s->showArea(Low8(s->areaX), Low8(s->areaY));
    }
    for (RefreshPoint* p = RefreshList.first; p != nullptr; p = p->next) ShowBlock4x3(p->x, p->y);
}

void UndrawSprites() {
    for (Sprite* s = SpriteList.first; s != nullptr; s = s->next) RestoreBlock(Low8(s->x), Low8(s->y));
    for (RefreshPoint* p = RefreshList.first; p != nullptr; p = p->next) RestoreBlock(p->x, p->y);
}

// Uses oldX and oldY because x and y may have changed since the last ShowSprites. The first loop
// restores every block before the second shows one, so overlapping sprites are not carried back to
// the screen.
void HideSprites() {
    SetNormalRoles();
    for (Sprite* s = SpriteList.first; s != nullptr; s = s->next) RestoreBlock(Low8(s->oldX), Low8(s->oldY));
    for (Sprite* s = SpriteList.first; s != nullptr; s = s->next) s->showArea(Low8(s->oldX), Low8(s->oldY));
}

}  // namespace video
