// SPDX-License-Identifier: MIT
// The sprite cycle against the Scene and the screen.
#include "video_fixture.h"

namespace {

using namespace video;
using videotest::BufferPixel;
using videotest::ScreenPixel;
using videotest::Sheet;

class SpritesTest : public videotest::VideoTest {
protected:
    SpritesTest() : sheet(3, kTile5Bytes) {}
    void SetUp() override {
        VideoTest::SetUp();
        // Tile 1: a solid 5 x 5 square of colour 12; tile 2: of colour 10.
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) {
                sheet.Paint(1, 5, x, y, 12);
                sheet.Paint(2, 5, x, y, 10);
            }
        TileSheet = &sheet.block;
        // The Background: colour 1 everywhere; Scene and screen show it.
        std::memset(Buffer1, 0x11, kBufferBytes);
        CopyBackgroundToScene();
        CopySceneToScreen();
    }
    void Frame() {
        DrawSprites();
        ShowSprites();
        UndrawSprites();
    }
    // Whether the screen shows colour `c` on exactly the 5 x 5 square at (x, y)
    // within the window around it.
    bool SquareAt(int x, int y, uint8_t c) const {
        for (int yy = std::max(0, y - 4); yy < std::min(100, y + 9); ++yy)
            for (int xx = std::max(0, x - 4); xx < std::min(160, x + 9); ++xx) {
                const bool inside = xx >= x && xx < x + 5 && yy >= y && yy < y + 5;
                if ((ScreenPixel(xx, yy) == c) != inside) return false;
            }
        return true;
    }
    Sheet sheet;
};

TEST_F(SpritesTest, AddSpriteAppendsInCreationOrder) {
    Sprite* a = AddSprite(10, 20, 1, 5);
    Sprite* b = AddSprite(30, 40, 2, 3);
    EXPECT_EQ(SpriteList.first, a);
    EXPECT_EQ(SpriteList.last, b);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->next, nullptr);
    EXPECT_EQ(a->oldX, 10);
    EXPECT_EQ(a->oldY, 20);
    EXPECT_EQ(a->drawTile, &DrawTile5);
    EXPECT_EQ(a->showArea, &ShowBlock8x8);
    EXPECT_EQ(b->drawTile, &DrawTile3);
    EXPECT_EQ(b->showArea, &ShowBlock4x3);
}

TEST_F(SpritesTest, AStillSpriteShowsItsOwnArea) {
    Sprite* s = AddSprite(21, 30, 1, 5);
    Frame();
    EXPECT_EQ(s->areaX, 21);
    EXPECT_EQ(s->areaY, 30);
    EXPECT_TRUE(SquareAt(21, 30, 12));
    // After UndrawSprites the Scene equals the Background again.
    EXPECT_EQ(std::memcmp(Scene, Background, kBufferBytes), 0);
}

TEST_F(SpritesTest, AMovedSpriteUncoversItsOldPicture) {
    Sprite* s = AddSprite(40, 50, 1, 5);
    Frame();
    s->x = 39;  // one pixel left
    s->y = 52;  // two rows down
    Frame();
    EXPECT_EQ(s->areaX, 39);
    EXPECT_EQ(s->areaY, 50);
    EXPECT_EQ(s->oldX, 39);
    EXPECT_EQ(s->oldY, 52);
    EXPECT_TRUE(SquareAt(39, 52, 12));
}

TEST_F(SpritesTest, TheLaterSpriteCoversTheEarlier) {
    AddSprite(60, 60, 1, 5);
    AddSprite(62, 61, 2, 5);
    Frame();
    EXPECT_EQ(ScreenPixel(62, 61), 10);
    EXPECT_EQ(ScreenPixel(61, 61), 12);
    EXPECT_EQ(ScreenPixel(66, 65), 10);
}

TEST_F(SpritesTest, HideSpritesShowsTheBackground) {
    Sprite* s = AddSprite(70, 20, 1, 5);
    DrawSprites();
    ShowSprites();
    HideSprites();
    for (int y = 18; y < 30; ++y)
        for (int x = 66; x < 80; ++x) EXPECT_EQ(ScreenPixel(x, y), 1);
    EXPECT_EQ(BufferPixel(Scene, 70, 20), 1);
    EXPECT_EQ(s->x, 70);
    EXPECT_EQ(s->y, 20);
}

TEST_F(SpritesTest, ARefreshPointCarriesBackgroundChangesToTheScreen) {
    AddSprite(100, 80, 1, 5);
    AddRefreshPoint(RefreshList, 10, 10);
    Frame();
    // The game changes the pellet in the Background.
    for (int y = 10; y < 13; ++y)
        for (int x = 10; x < 13; ++x) Buffer1[y * 80 + x / 2] = 0xEE;
    EXPECT_EQ(ScreenPixel(10, 10), 1);
    UndrawSprites();
    ShowSprites();
    for (int y = 10; y < 13; ++y)
        for (int x = 10; x < 13; ++x) EXPECT_EQ(ScreenPixel(x, y), 14);
}

TEST_F(SpritesTest, DisposingGivesTheHeapBack) {
    const uint32_t free = platform::MemAvail();
    for (int i = 0; i < 6; ++i) AddSprite(static_cast<uint8_t>(10 * i), 10, 1, 5);
    for (int i = 0; i < 4; ++i) AddRefreshPoint(RefreshList, static_cast<uint8_t>(i), 0);
    EXPECT_LT(platform::MemAvail(), free);
    DisposeSprites();
    DisposeRefreshPoints(RefreshList);
    EXPECT_EQ(platform::MemAvail(), free);
    EXPECT_EQ(SpriteList.first, nullptr);
    EXPECT_EQ(RefreshList.last, nullptr);
    Frame();  // empty lists: nothing happens
}

// A sprite of another size has no picture.
TEST_F(SpritesTest, AnUnknownTileSizeDrawsNothing) {
    AddSprite(30, 30, 1, 4);
    Frame();
    for (int i = 1; i < 16000; i += 2) ASSERT_EQ(page[i], 0x11) << i;
}

}  // namespace
