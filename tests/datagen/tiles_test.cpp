// SPDX-License-Identifier: MIT
// The tile sheets: the byte layout of both pre-shifted forms, drawing them back, and
// the check that every tile the program draws is there.
#include "datagen/tiles.h"

#include "datagen/picture.h"
#include "datagen_fixture.h"

namespace datagen_test {
namespace {

// Fixes the byte layout of a tile, which is stored once for odd and once for even x, by comparing
// hand-worked bytes and by drawing the tile back over a filled picture. The fixtures are picture
// text, parsed into a sheet from which a test takes a tile by its number and encodes it. The real
// sprite sheet must hold the tiles the program asks for, and a missing tile or a malformed picture
// must be reported with the exact text.
datagen::PictureSheet SheetFrom(const std::string& text) {
  return datagen::ParsePictureSheet(datagen::MakeSource("fixture.txt", text));
}

TEST(Tiles, A5x5TileIsStoredOddFormFirstWithValueAndMaskPerCell) {
  // Row 0: colours 1 to 5; row 1: white in column 1 only; the rest transparent.
  datagen::Tile tile = SheetFrom("size 5\ntiles 0\nbgcrm\n.W...\n.....\n.....\n.....\n").numbered.at(0);
  // A cell covers two pixels with a value byte and a mask byte, the left pixel in the low nibble
  // of each. A mask nibble of F keeps the background, 0 draws the value. Colours 2 and 3 in
  // columns 1 and 2 thus give 0x32, 0x00. Five rows of three cells make 30 bytes a form, 60 in
  // all.
  const datagen::Bytes expected{
      // odd x: cell 0 holds pixel x - 1 (outside) and column 0; cell 1 columns 1, 2; cell 2 columns 3, 4
      0x10, 0x0F, 0x32, 0x00, 0x54, 0x00,  // row 0
      0x00, 0xFF, 0x0F, 0xF0, 0x00, 0xFF,  // row 1
      0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF,  // rows 2 to 4: transparent
      0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF,  //
      0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF,  //
      // even x: cell 0 columns 0, 1; cell 1 columns 2, 3; cell 2 column 4 and pixel x + 5 (outside)
      0x21, 0x00, 0x43, 0x00, 0x05, 0xF0,  // row 0
      0xF0, 0x0F, 0x00, 0xFF, 0x00, 0xFF,  // row 1
      0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF,  //
      0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF,  //
      0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF,  //
  };
  EXPECT_EQ(datagen::EncodeTile(tile), expected);
}

TEST(Tiles, A3x3TileTakes24Bytes) {
  datagen::Tile tile = SheetFrom("size 3\ntiles 7\nbgc\n...\n..k\n").numbered.at(7);
  // The k in the last row is black, colour 0, so only the mask tells it from a transparent pixel:
  // 0x00, 0x0F in the odd form and 0x00, 0xF0 in the even one.
  const datagen::Bytes expected{
      0x10, 0x0F, 0x32, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x0F,  // odd x
      0x21, 0x00, 0x03, 0xF0, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xF0,  // even x
  };
  EXPECT_EQ(datagen::EncodeTile(tile), expected);
}

TEST(Tiles, BothFormsDrawThePictureAndKeepWhatIsBehindTransparentPixels) {
  datagen::Tile tile = SheetFrom("size 5\ntiles 0\n.YYY.\nYkYYY\nYYY..\nYYYYY\n.YYY.\n").numbered.at(0);
  datagen::Bytes sheet = datagen::EncodeTile(tile);
  // 10 draws from the even form and 11 from the odd one.
  for (int x : {10, 11}) {
    datagen::Picture picture;
    datagen::FillRect(picture, 0, 0, 159, 99, 6);
    datagen::DrawSheetTile(picture, sheet, 5, 0, x, 20);
    for (int j = 0; j < 5; ++j) {
      // Goes one column past each side, because the odd form's first cell reaches x - 1 and the
      // even form's last cell x + 5; the background must survive there.
      for (int i = -1; i <= 5; ++i) {
        int want = i < 0 || i > 4 ? 6 : tile.pixel[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)];
        if (want == datagen::kTransparent) want = 6;
        EXPECT_EQ(picture.At(x + i, 20 + j), want) << "x " << x << ", column " << i << ", row " << j;
      }
    }
  }
}

TEST(Tiles, TheSpriteSheetHoldsEveryTileTheProgramDrawsAndNoMore) {
  datagen::PictureSheet sheet = datagen::ParsePictureSheet(RealSource("sprites.txt"));
  EXPECT_EQ(FailureOf([&] { datagen::CheckTilesPresent(sheet.numbered, datagen::RequiredSpriteTiles(), "sprites"); }),
            "");
  // The sheet ends with the title artwork: 108 tiles of 60 bytes.
  EXPECT_EQ(datagen::EncodeSheet(sheet.numbered, 5).size(), 108u * 60u);
}

TEST(Tiles, AMissingSpriteTileIsNamed) {
  datagen::PictureSheet sheet = datagen::ParsePictureSheet(RealSource("sprites.txt"));
  sheet.numbered.erase(95);
  EXPECT_EQ(FailureOf([&] { datagen::CheckTilesPresent(sheet.numbered, datagen::RequiredSpriteTiles(), "sprites"); }),
            "sprites: tile 95 is missing, but the program draws it");
}

TEST(Tiles, AMissingFloorTileIsNamed) {
  datagen::Maze maze = datagen::ParseMaze(RealSource("maze.txt"));
  // Has 32 and 40, the tiles of a dot and of empty floor, and the door, but not 33, the power
  // pellet.
  datagen::PictureSheet sheet =
      SheetFrom("size 3\ntiles 32 40\n... ...\n.w. ...\n... ...\ntiles door\n...\nMMM\n...\n");
  EXPECT_EQ(FailureOf([&] { datagen::BuildMapTiles(maze, sheet); }),
            "maptiles: tile 33 is missing, but the program draws it");
}

struct BadPicture {
  const char* name;
  const char* text;
  const char* message;
};
void PrintTo(const BadPicture& c, std::ostream* os) { *os << c.name; }

class BadPictures : public testing::TestWithParam<BadPicture> {};

TEST_P(BadPictures, FailNamingTheLine) {
  EXPECT_EQ(FailureOf([&] { SheetFrom(GetParam().text); }), GetParam().message);
}

const BadPicture kBadPictures[] = {
    {"row_too_wide", "size 3\ntiles 1\n...\n....\n...\n",
     "fixture.txt:4: picture row '....' is 4 pixels wide, expected 3"},
    {"unknown_colour", "size 3\ntiles 1\n...\n.x.\n...\n", "fixture.txt:4: 'x' is not a colour letter"},
    {"too_few_pictures", "size 3\ntiles 1 2\n... ...\n...\n... ...\n",
     "fixture.txt:4: expected 2 pictures in this row, found 1"},
    {"drawn_twice", "size 3\ntiles 1\n...\n...\n...\ntiles 1\n...\n...\n...\n", "fixture.txt:6: tile 1 is drawn twice"},
    {"cut_short", "size 5\ntiles 1\n.....\n", "fixture.txt:2: picture needs 5 lines, the file ends first"},
};

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tiles, BadPictures, testing::ValuesIn(kBadPictures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace datagen_test
