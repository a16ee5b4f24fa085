// SPDX-License-Identifier: MIT
// The drawing primitives against the bytes of the text page and the buffers.
#include <algorithm>

#include "video_fixture.h"

namespace {

using namespace video;
using videotest::BufferPixel;
using videotest::ScreenPixel;
using videotest::Sheet;

// Each test draws on a page of known bytes and then checks which bytes differ. A cell is a
// character and an attribute, and the attribute holds two pixels: the low nibble the even x, the
// high nibble the odd x.
class PictureTest : public videotest::VideoTest {
protected:
    void SetUp() override {
        VideoTest::SetUp();
        Fill();
    }
    // A page of known bytes: every character 0x41, every attribute 0x5A.
    void Fill() {
        // An untouched pixel therefore reads 0xA at even x and 0x5 at odd x. The fill covers the
        // whole text page, beyond the 16000 bytes of the picture, so writes past the last row show
        // up too.
        for (int i = 0; i < platform::kTextPageBytes; i += 2) {
            page[i] = 0x41;
            page[i + 1] = 0x5A;
        }
        before.assign(page, page + platform::kTextPageBytes);
    }
    // Offsets of the page that differ from `before`.
    std::vector<int> Changed() const {
        // Offsets come out in ascending order, so tests can compare them with a list built row by
        // row. A byte rewritten with its old value does not count, which is why the tests draw in
        // colours other than 5 and 10.
        std::vector<int> out;
        for (int i = 0; i < platform::kTextPageBytes; ++i)
            if (page[i] != before[i]) out.push_back(i);
        return out;
    }
    std::vector<uint8_t> before;
};

TEST_F(PictureTest, PutPixelWritesOneNibbleOfTheAttribute) {
    struct Case {
        uint8_t x, y;
        int offset;
        uint8_t expected;
    } cases[] = {{0, 0, 1, 0x53}, {1, 0, 1, 0x3A}, {159, 99, 15999, 0x3A}, {6, 2, 327, 0x53}};
    // The offset is y * 160 + x / 2 * 2 + 1: for (6, 2) that is 320 + 6 + 1 = 327. Even x replaces
    // the low nibble, 0x5A to 0x53, and odd x the high one, 0x5A to 0x3A.
    for (const Case& c : cases) {
        Fill();
        PutPixel(c.x, c.y, 3);
        EXPECT_EQ(Changed(), std::vector<int>{c.offset}) << int(c.x) << "," << int(c.y);
        EXPECT_EQ(page[c.offset], c.expected);
    }
}

TEST_F(PictureTest, HorizontalLineFromAnOddX) {
    DrawHLine(3, 0, 1, 7);  // one pixel: the high nibble of cell 1 only
    EXPECT_EQ(Changed(), std::vector<int>{3});
    EXPECT_EQ(page[3], 0x7A);

    Fill();
    DrawHLine(1, 0, 4, 7);  // high nibble of cell 0, cell 1 whole, low nibble of cell 2
    EXPECT_EQ(Changed(), (std::vector<int>{1, 2, 3, 5}));
    EXPECT_EQ(page[1], 0x7A);
    // Only a cell drawn whole gets character 0xDD, the left half block, along with its attribute.
    // Cells drawn by half keep both their character and their other pixel.
    EXPECT_EQ(page[2], 0xDD);
    EXPECT_EQ(page[3], 0x77);
    EXPECT_EQ(page[5], 0x57);
    EXPECT_EQ(page[4], 0x41);  // the last cell's character stays
}

TEST_F(PictureTest, RectanglesCoverExactlyTheirPixels) {
    // Both corners belong to the rectangle. The cases cover a single column, a single pixel, half
    // cells at both ends (3 to 8), whole cells only (4 to 9) and a full row.
    struct Case {
        uint8_t x1, y1, x2, y2;
    } cases[] = {{10, 5, 10, 9}, {11, 7, 11, 7}, {3, 20, 8, 22}, {4, 30, 9, 31}, {0, 0, 159, 0}};
    for (const Case& c : cases) {
        Fill();
        FillRect(c.x1, c.y1, c.x2, c.y2, 12);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 160; ++x) {
                const bool inside = x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2;
                const uint8_t old = x & 1 ? 0x5 : 0xA;
                ASSERT_EQ(ScreenPixel(x, y), inside ? 12 : old) << x << "," << y;
            }
    }
    Fill();
    DrawBox(20, 40, 25, 44, 9);
    for (int y = 38; y < 47; ++y)
        for (int x = 18; x < 28; ++x) {
            // The window reaches two pixels past the box on all sides, so a filled inside or a
            // line that runs too far is caught as well.
            const bool edge = (x == 20 || x == 25) && y >= 40 && y <= 44;
            const bool top = (y == 40 || y == 44) && x >= 20 && x <= 25;
            EXPECT_EQ(ScreenPixel(x, y) == 9, edge || top) << x << "," << y;
        }
}

TEST_F(PictureTest, ClearScreenUsesTheLowFourBits) {
    // 17 & 15 is 1, which fills both nibbles: 0x11. All 8000 cells also get the half block
    // character.
    ClearScreen(17);
    for (int i = 0; i < 16000; i += 2) {
        ASSERT_EQ(page[i], 0xDD);
        ASSERT_EQ(page[i + 1], 0x11);
    }
    EXPECT_EQ(page[16000], 0x41);  // beyond the picture nothing changes
}

TEST_F(PictureTest, TileFormsByParityWithMask) {
    Sheet sheet(2, kTile3Bytes);
    // Tile 1: the odd-x form's bytes hold 0x1n, the even-x form's 0x2n, all
    // with mask 0x0F: only the high nibbles change, so the form shows in them.
    for (int i = 0; i < 12; i += 2) {
        // A small tile takes 24 bytes, so tile 1 begins at byte 24 and its even-x form 12 bytes
        // later. Each form is three rows of two cells, and each cell a colour byte followed by its
        // mask.
        sheet.bytes[24 + i] = 0x10;
        sheet.bytes[24 + i + 1] = 0x0F;
        sheet.bytes[36 + i] = 0x20;
        sheet.bytes[36 + i + 1] = 0x0F;
    }
    TileSheet = &sheet.block;
    PutTile3(10, 0, 1);   // even x: bytes 12 to 23
    PutTile3(21, 10, 1);  // odd x: bytes 0 to 11
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) {
            // The mask says what stays of the old attribute: (0x5A & 0x0F) | 0x20 = 0x2A, and 0x1A
            // with the other form. x = 10 is cell 5, whose attribute lies at byte 11.
            EXPECT_EQ(page[r * 160 + 11 + 2 * c], 0x2A);
            EXPECT_EQ(page[(10 + r) * 160 + 21 + 2 * c], 0x1A);
        }
    EXPECT_EQ(Changed().size(), 12u);
}

// A tile three pixels wide touches two cells, four pixels, and one of five touches three cells.
// The spare pixel is on the left at odd x and on the right at even x: from x = 11 the cells span
// 10 to 13, from x = 20 they span 20 to 23.
TEST_F(PictureTest, TilesLeaveTheNeighbourPixelOutsideTheTile) {
    Sheet small(1, kTile3Bytes), big(1, kTile5Bytes);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) small.Paint(0, 3, x, y, 14);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) big.Paint(0, 5, x, y, 13);

    TileSheet = &small.block;
    PutTile3(11, 0, 0);  // odd x: pixel 10 stays
    PutTile3(20, 4, 0);  // even x: pixel 23 stays
    // PutTile3 and PutTile5 share this pointer, so it has to change before the larger tiles are
    // drawn.
    TileSheet = &big.block;
    PutTile5(31, 10, 0);
    PutTile5(40, 20, 0);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(ScreenPixel(10, y), 0xA);
        for (int x = 11; x < 14; ++x) EXPECT_EQ(ScreenPixel(x, y), 14);
        for (int x = 20; x < 23; ++x) EXPECT_EQ(ScreenPixel(x, 4 + y), 14);
        EXPECT_EQ(ScreenPixel(23, 4 + y), 0x5);
    }
    for (int y = 0; y < 5; ++y) {
        EXPECT_EQ(ScreenPixel(30, 10 + y), 0xA);
        for (int x = 31; x < 36; ++x) EXPECT_EQ(ScreenPixel(x, 10 + y), 13);
        for (int x = 40; x < 45; ++x) EXPECT_EQ(ScreenPixel(x, 20 + y), 13);
        EXPECT_EQ(ScreenPixel(45, 20 + y), 0x5);
    }
    // Only attribute bytes change.
    for (int offset : Changed()) EXPECT_EQ(offset & 1, 1);
}

TEST_F(PictureTest, TileDrawIntoTheSceneAndBlocksToTheScreen) {
    Sheet sheet(1, kTile5Bytes);
    sheet.Paint(0, 5, 0, 0, 4);
    sheet.Paint(0, 5, 4, 4, 6);
    TileSheet = &sheet.block;
    // Background and Scene start out identical, so the comparison at the end shows whether
    // RestoreBlock has removed every trace of the tile.
    std::memset(Background, 0x11, kBufferBytes);
    CopyBackgroundToScene();
    DrawTile5(7, 3, 0);
    EXPECT_EQ(BufferPixel(Scene, 7, 3), 4);
    // The tile's pixel (4, 4) lands at 7 + 4 = 11, 3 + 4 = 7.
    EXPECT_EQ(BufferPixel(Scene, 11, 7), 6);
    EXPECT_EQ(BufferPixel(Scene, 6, 3), 1);
    EXPECT_EQ(BufferPixel(Background, 7, 3), 1);
    EXPECT_TRUE(Changed().empty());  // the screen is untouched

    ShowBlock8x8(7, 3);  // cells 3 to 6 of rows 3 to 10
    std::vector<int> expected;
    for (int y = 3; y < 11; ++y)
        for (int c = 3; c < 7; ++c) expected.push_back(y * 160 + 2 * c + 1);
    EXPECT_EQ(Changed(), expected);
    EXPECT_EQ(ScreenPixel(7, 3), 4);
    EXPECT_EQ(ScreenPixel(6, 3), 1);

    // Copies the cells that ShowBlock8x8 showed, pixels 6 to 13 of rows 3 to 10, which take in the
    // whole tile.
    RestoreBlock(7, 3);
    EXPECT_EQ(std::memcmp(Scene, Background, kBufferBytes), 0);
}

TEST_F(PictureTest, SmallBlocksAndBackgroundClearing) {
    // Different fills tell the buffers apart: clearing must act on Buffer1, the background, and
    // the 0x77 on the screen can only come from Buffer2, the scene.
    std::memset(Buffer1, 0x33, kBufferBytes);
    std::memset(Buffer2, 0x77, kBufferBytes);
    ClearBackgroundBlock(9, 20);  // cells 4 and 5 of rows 20 to 22 of Buffer1
    for (int y = 19; y < 24; ++y)
        for (int c = 3; c < 7; ++c) {
            const bool inside = y >= 20 && y <= 22 && c >= 4 && c <= 5;
            EXPECT_EQ(Buffer1[y * 80 + c], inside ? 0 : 0x33);
        }
    ShowBlock4x3(9, 20);
    std::vector<int> expected;
    for (int y = 20; y < 23; ++y)
        for (int c = 4; c < 6; ++c) expected.push_back(y * 160 + 2 * c + 1);
    EXPECT_EQ(Changed(), expected);
    EXPECT_EQ(page[20 * 160 + 9], 0x77);
}

// Swapping the roles exchanges the pointers Background and Scene. The copy then runs from Buffer2
// to Buffer1, up to the last byte, 100 * 80 - 1 = 7999.
TEST_F(PictureTest, RolesAndWholeCopies) {
    SetSwappedRoles();
    EXPECT_EQ(Background, Buffer2);
    EXPECT_EQ(Scene, Buffer1);
    std::memset(Buffer2, 0x9C, kBufferBytes);
    CopyBackgroundToScene();
    EXPECT_EQ(Buffer1[7999], 0x9C);
    CopySceneToScreen();
    // Copying the scene changes attributes only; the characters at even offsets stay.
    for (int i = 0; i < 16000; ++i) ASSERT_EQ(page[i], i & 1 ? 0x9C : 0x41) << i;
    SetNormalRoles();
    ClearBackground();
    // Bytes are unsigned, so a maximum of 0 means that all are 0. Buffer2 keeps its 0x9C because
    // it is the scene again.
    EXPECT_EQ(*std::max_element(Buffer1, Buffer1 + kBufferBytes), 0);
    EXPECT_EQ(Buffer2[0], 0x9C);
}

// Areas that reach past the picture are clipped: nothing outside the picture,
// the buffers or the sheet is read or written.
TEST_F(PictureTest, AreasBeyondThePictureAreClipped) {
    Sheet sheet(1, kTile5Bytes);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) sheet.Paint(0, 5, x, y, 2);
    TileSheet = &sheet.block;
    // Covers cells 78 to 80 and rows 97 to 101, of which cells 78 and 79 in rows 97 to 99 lie in
    // the picture.
    PutTile5(157, 97, 0);
    DrawHLine(150, 50, 40, 3);
    DrawVLine(20, 95, 30, 3);
    ShowBlock8x8(156, 96);
    for (int offset : Changed()) {
        const int row = offset / 160, cell = (offset % 160) / 2;
        EXPECT_LT(offset, 16000);
        // Pixels running past the right edge would turn up in the first cells of the next row,
        // which none of these areas allows. The line from 150 would reach x = 189 and so spill
        // into row 51.
        const bool tile = row >= 97 && cell >= 78;
        const bool line = row == 50 && cell >= 75;
        const bool column = cell == 10 && row >= 95;
        const bool block = row >= 96 && cell >= 78;
        EXPECT_TRUE(tile || line || column || block) << offset;
    }
    EXPECT_EQ(ScreenPixel(159, 50), 3);
    EXPECT_EQ(ScreenPixel(0, 51), 0xA);

    // A tile number beyond the sheet draws nothing.
    Fill();
    PutTile5(10, 10, 1);
    DrawTile5(10, 10, 200);
    EXPECT_TRUE(Changed().empty());
}

// The blocks of the sprites copy the part of the block that lies inside the
// picture, each cell to its own place, at its edges as anywhere else.
TEST_F(PictureTest, BlocksCopyTheirPartInsideThePicture) {
    struct Block {
        const char* name;
        void (*copy)(uint8_t, uint8_t);
        int cells, rows;
        bool toScreen;  // else Background to Scene
    } blocks[] = {{"RestoreBlock", RestoreBlock, 4, 8, false},
                  {"ShowBlock8x8", ShowBlock8x8, 4, 8, true},
                  {"ShowBlock4x3", ShowBlock4x3, 2, 3, true}};
    // 152, 92 is the last place where a block of 4 by 8 cells fits whole. From 159, 40 only cell
    // 79 is left, and from 158, 99 a single cell for all three blocks.
    const uint8_t places[][2] = {{20, 20}, {21, 7}, {152, 92}, {156, 96}, {159, 40}, {10, 98}, {158, 99}};
    SetNormalRoles();
    for (const Block& b : blocks)
        for (const auto& at : places) {
            Fill();
            for (int i = 0; i < kBufferBytes; ++i) {
                // The patterns differ between neighbouring cells and rows, so a shifted copy
                // shows. The two buffers differ at every index: 13i + 5 less 7i is 6i + 5, which
                // is odd and never a multiple of 256.
                Background[i] = static_cast<uint8_t>(i * 7);
                Scene[i] = static_cast<uint8_t>(i * 13 + 5);
            }
            // RestoreBlock writes into Scene, so the old contents are kept to check the cells
            // around the block.
            const std::vector<uint8_t> scene(Scene, Scene + kBufferBytes);
            b.copy(at[0], at[1]);
            for (int row = 0; row < 100; ++row)
                for (int cell = 0; cell < 80; ++cell) {
                    const bool inBlock =
                        cell >= at[0] / 2 && cell < at[0] / 2 + b.cells && row >= at[1] && row < at[1] + b.rows;
                    const int i = row * 80 + cell;
                    const uint8_t screen = page[row * 160 + 2 * cell + 1];
                    if (b.toScreen) {
                        ASSERT_EQ(screen, inBlock ? scene[i] : 0x5A)
                            << b.name << " at " << int{at[0]} << "," << int{at[1]} << ": cell " << cell << ", " << row;
                    } else {
                        ASSERT_EQ(Scene[i], inBlock ? Background[i] : scene[i])
                            << b.name << " at " << int{at[0]} << "," << int{at[1]} << ": cell " << cell << ", " << row;
                        ASSERT_EQ(screen, 0x5A);
                    }
                }
        }
}

// The first rectangle has its x values reversed, the second its y values, and the line has length
// 0. Corners are not put in order; such an area counts as empty.
TEST_F(PictureTest, CornersInTheWrongOrderDrawNothing) {
    FillRect(20, 10, 10, 20, 4);
    FillRect(10, 20, 20, 10, 4);
    DrawBox(20, 10, 10, 20, 4);
    DrawHLine(10, 10, 0, 4);
    EXPECT_TRUE(Changed().empty());
}

}  // namespace
