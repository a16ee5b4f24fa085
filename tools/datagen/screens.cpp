// SPDX-License-Identifier: MIT
#include "datagen/screens.h"

#include <algorithm>
#include <array>

#include "datagen/gamedata.h"

namespace datagen {

namespace {

// The program's tables that place things on its screens.
struct GhostRow {
  const char* name;
  const char* character;
  int colour;
  // Heading counts 0 up, 1 right, 2 down, 3 left, and selects a pair of sprite tiles; x and y are
  // where the ghost stands before play starts.
  int x, y, heading;
};
// The row number matters: ghost g has its sprites from tile 8 * g on and its roster line at y 32 +
// 7 * g. Colour is the shade of the character word; the name is drawn in colour + 8.
constexpr std::array<GhostRow, 4> kGhosts{{{"STINKY", "HOUND", 4, 40, 32, 3},
                                           {"KINKY", "HUNTER", 5, 41, 39, 0},
                                           {"HINKY", "SCHIZO", 3, 34, 39, 2},
                                           {"BLAINE", "ELUSIVE", 6, 47, 39, 0}}};
// Picture positions of maze cells, which lie at 1 + 3 * column, 3 * row: (4, 9) is column 1, row
// 3, and (79, 69) is column 26, row 23.
constexpr std::array<std::array<int, 2>, 4> kPelletPixels{{{4, 9}, {79, 9}, {79, 69}, {4, 69}}};
// Indexed by level, so entry 0 only fills the place before level 1. Levels above 21 must be
// clamped to the last entry, as PlayScreen does.
constexpr std::array<int, 22> kFruitTile{0,  56, 57, 58, 58, 59, 59, 60, 60, 61, 61,
                                         62, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63};
constexpr std::array<int, 5> kDefaultScores{80000, 40000, 20000, 10000, 5000};
// Holds three characters per default score, cut out at 3 * i: row 2 takes characters 6 to 8. The
// length must stay three times the number of scores.
constexpr const char* kDefaultInitials = "KESTREL_SYSTEMS";
constexpr std::array<int, 12> kPoints{100, 300, 500, 700, 1000, 2000, 3000, 5000, 200, 400, 800, 1600};

const char* const kCalibrationTexts[] = {"\\EJOYSTICK CALIBRATION",     "CENTER STICK AND PRESS",
                                         "\\FBUTTON\\7 OR \\FSPACEBAR", "TO CALIBRATE",
                                         "OR \\FESC\\7 TO CANCEL AND",  "DISABLE JOYSTICK"};
constexpr std::array<int, 6> kCalibrationY{22, 39, 45, 51, 60, 66};

// Characters a player can type as initials, and the cursor.
const std::string kInitialChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 _";

// Pads with zeros on the left, 12340 becoming 00012340. The min keeps the unsigned subtraction
// from wrapping, so a longer number comes back uncut.
std::string Digits8(long value) {
  std::string text = std::to_string(value);
  return std::string(8 - std::min<std::size_t>(8, text.size()), '0') + text;
}

// The widest text of `count` characters a player can type.
std::string WidestInitials(const Font& font, int count) {
  char widest = 'A';
  for (char c : kInitialChars) {
    if (font.widths[static_cast<std::size_t>(c)] > font.widths[static_cast<std::size_t>(widest)]) widest = c;
  }
  return std::string(static_cast<std::size_t>(count), widest);
}

}  // namespace

// Lists the texts with the position, colour and mode to measure them in and the columns they may
// cover, both ends included. The screen functions below repeat these positions as literals, so
// moving a text means changing both places, or CheckScreenTexts measures a spot where nothing is
// drawn.
std::vector<ScreenText> ProgramScreenTexts(const Font& font) {
  std::vector<ScreenText> texts;
  auto add = [&](std::string where, std::string text, int x, int y, bool centred, int colour, int left, int right,
                 int mode = 128) {
    texts.push_back({std::move(where), std::move(text), x, y, centred, colour, mode, left, right});
  };
  // The title screen: the right-hand side from x 86 on, the panel inside its box.
  add("title: entry 0", "10 POINTS", 107, 73, false, 7, 86, 159);
  add("title: entry 1", "50 POINTS", 107, 79, false, 7, 86, 159);
  add("title: entry 2", "ENTER TO PLAY", 98, 15, false, 7, 86, 159);
  add("title: entry 3", "ESC TO EXIT", 103, 21, false, 7, 86, 159);
  add("title: flash", "ENTER", 98, 15, false, 10, 86, 159);
  add("title: flash", "ESC", 103, 21, false, 2, 86, 159);
  for (std::size_t g = 0; g < kGhosts.size(); ++g) {
    int y = 32 + 7 * static_cast<int>(g);
    add("title: roster name " + std::to_string(g), kGhosts[g].name, 98, y, false, kGhosts[g].colour + 8, 98, 125);
    add("title: roster word " + std::to_string(g), kGhosts[g].character, 127, y, false, kGhosts[g].colour, 127, 156);
  }
  add("sound indicator", "S\\FO\\7UND", 107, 94, false, 7, 107, 127);
  add("sound indicator", "ON", 129, 94, false, 10, 129, 142);
  add("sound indicator", "OFF", 129, 94, false, 4, 129, 142);
  // The high-score panel, inside the box from (16, 14) to (69, 72).
  add("panel: entry 4", "HIGH", 23, 18, false, 7, 17, 38);
  add("panel: entry 5", "SCORES", 40, 18, false, 7, 17, 68);
  add("panel: entry 6", "LAST SCORE", 43, 57, true, 7, 17, 68);
  add("panel: last score", "99999999", 43, 64, true, 3, 17, 68);
  // A score at x 19 and the widest initials centred on x 60 must not meet.
  Extent initials = TextExtent(font, CentredStart(font, 60, WidestInitials(font, 3)), WidestInitials(font, 3));
  // Ending the room two columns left of the initials keeps one blank column between them.
  add("panel: score", "99999999", 19, 25, false, 15, 17, initials.left - 2);
  add("panel: initials", WidestInitials(font, 3), 60, 25, true, 14, 17, 68);
  add("initials: entry 7", "\\EEXCELLENT!", 43, 18, true, 7, 17, 68);
  add("initials: entry 8", "\\BYOU HAVE THE", 43, 27, true, 7, 17, 68);
  add("initials: entry 9", "\\BHIGH SCORE!", 43, 33, true, 7, 17, 68);
  add("initials: entry 10", "\\FENTER YOUR", 43, 42, true, 7, 17, 68);
  add("initials: entry 11", "\\FINITIALS", 43, 48, true, 7, 17, 68);
  // What is typed, with the cursor, must lie where the dialog clears it: (30..56, 59..65).
  add("initials: typing", WidestInitials(font, 2) + "\\9_", 43, 59, true, 15, 30, 56);
  add("initials: typed", WidestInitials(font, 3), 43, 59, true, 15, 30, 56);
  // The play screen.
  add("play: high score", "HIGH SCORE", 104, 12, false, 7, 86, 159);
  add("play: your score", "YOUR SCORE", 104, 30, false, 7, 86, 159);
  add("play: score value", "99999999", 108, 36, false, 3, 86, 159, 0);
  // "READY!" is wiped by four 8 x 8 blocks from x 32: it must stay within x 32 to 57.
  add("play: ready", "READY!", 43, 50, true, 14, 32, 57);
  add("play: game over", "GAME OVER", 44, 40, true, 14, 1, 84);
  // Points shown where something was eaten, wiped by 8 x 8 blocks from x - 2 (or x - 4).
  for (int points : kPoints) {
    for (int x : {40, 41}) {
      int left = points > 999 ? x - 4 : x - 2;
      // Blocks step by 6 from left up to x + 12 at most, and the last one, moved to an even
      // column, covers 8 columns. For 100 points at x 40, left is 38, the last block starts at 50
      // and the room ends at 57; for 1000 points left is 36 and the room ends at 48 + 7 = 55.
      int right = ((((x + 12 - left) / 6) * 6 + left) & ~1) + 7;
      add("points " + std::to_string(points) + " at x " + std::to_string(x), std::to_string(points), left, 50, false,
          11, left & ~1, right, 0);
    }
  }
  // The joystick calibration, on the whole screen (centre 79) and over the maze (centre 43).
  for (int centre : {79, 43}) {
    int right = centre == 43 ? 84 : 159;
    for (std::size_t e = 0; e < std::size(kCalibrationTexts); ++e) {
      add("calibration at " + std::to_string(centre) + ": entry " + std::to_string(e), kCalibrationTexts[e], centre,
          kCalibrationY[e], true, 7, 0, right);
    }
    // In mode 1 the spaces paint background too, so they count in the extent, and the y count may
    // not begin before the column after it.
    Extent xs = TextExtent(font, CentredStart(font, centre - 17, "  32766  "), "  32766  ", 1);
    add("calibration at " + std::to_string(centre) + ": x count", "  32766  ", centre - 17, 30, true, 11, 0, right, 1);
    add("calibration at " + std::to_string(centre) + ": y count", "  32766  ", centre + 17, 30, true, 11, xs.right + 1,
        right, 1);
  }
  return texts;
}

// Glyph coverage is checked for the whole list before the texts are compared with their room, so a
// character lacking in the font is not mistaken for a layout problem. The initials come first
// because WidestInitials reads their widths while the list is built.
void CheckScreenTexts(const Font& font) {
  CheckFontCovers(font, kInitialChars, "the initials");
  for (const ScreenText& text : ProgramScreenTexts(font)) {
    CheckFontCovers(font, text.text, text.where + " \"" + text.text + "\"");
  }
  for (const ScreenText& text : ProgramScreenTexts(font)) {
    int start = text.centred ? CentredStart(font, text.x, text.text) : text.x;
    Extent extent = TextExtent(font, start, text.text, text.mode);
    if (extent.right < extent.left) continue;
    if (extent.left < text.left || extent.right > text.right) {
      Fail("font: " + text.where + " \"" + text.text + "\" covers x " + std::to_string(extent.left) + " to " +
           std::to_string(extent.right) + ", but has room only from " + std::to_string(text.left) + " to " +
           std::to_string(text.right));
    }
  }
}

namespace {

void Tile5(Picture& picture, const GameData& data, int tile, int x, int y) {
  DrawSheetTile(picture, data.files.at("SPRITES.DAT"), 5, tile, x, y);
}
void Tile3(Picture& picture, const GameData& data, int tile, int x, int y) {
  DrawSheetTile(picture, data.files.at("MAPTILES.DAT"), 3, tile, x, y);
}

void DrawMaze(Picture& picture, const GameData& data) {
  // 28 cells of 3 pixels from x 1 take columns 1 to 84, and 31 rows take y 0 to 92; the fills that
  // clear the maze elsewhere depend on these limits.
  for (int r = 0; r < kMazeRows; ++r) {
    for (int c = 0; c < kMazeColumns; ++c) {
      Tile3(picture, data, data.map.cell[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)], 1 + 3 * c, 3 * r);
    }
  }
}

void DrawSoundIndicator(Picture& picture, const Font& font) {
  FillRect(picture, 107, 94, 142, 98, 0);
  DrawText(picture, font, 107, 94, "S\\FO\\7UND", 7);
  DrawText(picture, font, 129, 94, "ON", 10);
}

void DrawLives(Picture& picture, const GameData& data, int lives) {
  int x = 2;
  // Draws one icon fewer than lives: 3 lives give x 2 and 8, 5 lives give 2, 8, 14 and 20. The
  // fill then starts at the next free slot and blanks the rest up to x 26; with 6 lives it would
  // start at 32 and do nothing.
  for (; x < 6 * lives - 4; x += 6) Tile5(picture, data, 76, x, 94);
  FillRect(picture, x, 94, 26, 99, 0);
}

void DrawPanel(Picture& picture) {
  DrawBox(picture, 16, 14, 69, 72, 9);
  FillRect(picture, 17, 15, 68, 71, 1);
  for (auto [x, y] : {std::pair{16, 14}, {16, 72}, {69, 14}, {69, 72}}) PutPixel(picture, x, y, 0);
}

void RunningLights(Picture& picture, int lightIndex) {
  constexpr std::array<int, 4> kLightColours{15, 12, 4, 0};
  // Each pass colours every fourth pixel of the frame from (87, 29) to (157, 60), so four passes
  // fill it. The index moves on before use: called with 1, the passes take colours 4, 0, 15 and
  // 12.
  for (int s = 0; s < 4; ++s) {
    lightIndex = (lightIndex + 1) % 4;
    int colour = kLightColours[static_cast<std::size_t>(lightIndex)];
    int v = 30 + s;
    // One count drives all four sides: it runs right along the top, down the right side, left
    // along the bottom and up the left side, so the colour pattern follows the frame clockwise.
    for (; v <= 60; v += 4) {
      PutPixel(picture, v + 57, 29, colour);
      PutPixel(picture, 187 - v, 60, colour);
      PutPixel(picture, 87, 89 - v, colour);
      PutPixel(picture, 157, v, colour);
    }
    // Top and bottom are longer than the sides. Adding 57 turns the count into the x of the top
    // row and goes on where the first loop stopped, for example from 115 to 119.
    for (v += 57; v <= 157; v += 4) {
      PutPixel(picture, v, 29, colour);
      PutPixel(picture, 244 - v, 60, colour);
    }
  }
}

}  // namespace

Picture MazePicture(const GameData& data) {
  Picture picture;
  DrawMaze(picture, data);
  return picture;
}

Picture TitleScreen(const GameData& data) {
  Picture picture;
  const Font& font = data.font;
  DrawMaze(picture, data);
  DrawLives(picture, data, 3);
  for (int i = 0; i < 8; ++i) {
    Tile5(picture, data, 56 + i, 37 + 6 * i, 94);
    if (i < 6) {
      for (int dx : {0, 36}) {
        Tile5(picture, data, 96 + i, 91 + dx + 5 * i, 3);
        Tile5(picture, data, 102 + i, 91 + dx + 5 * i, 8);
      }
    }
    if (i < 4) {
      int y = 32 + 7 * i;
      DrawText(picture, font, 98, y, kGhosts[static_cast<std::size_t>(i)].name,
               kGhosts[static_cast<std::size_t>(i)].colour + 8);
      DrawText(picture, font, 127, y, kGhosts[static_cast<std::size_t>(i)].character,
               kGhosts[static_cast<std::size_t>(i)].colour);
    }
  }
  DrawText(picture, font, 107, 73, "10 POINTS", 7);
  DrawText(picture, font, 107, 79, "50 POINTS", 7);
  DrawText(picture, font, 98, 15, "ENTER TO PLAY", 7);
  DrawText(picture, font, 103, 21, "ESC TO EXIT", 7);
  Tile5(picture, data, 80, 120, 7);
  Tile3(picture, data, kDotTile, 101, 74);
  DrawSoundIndicator(picture, font);
  // The panel fills its inside, covering the maze drawn earlier, so the scores and headings have
  // to follow it.
  DrawPanel(picture);
  for (int i = 0; i < 5; ++i) {
    int y = 25 + 6 * i;
    DrawText(picture, font, 19, y, Digits8(kDefaultScores[static_cast<std::size_t>(i)]), 9);
    DrawTextCentred(picture, font, 60, y, std::string(kDefaultInitials + 3 * i, 3), 9);
  }
  DrawTextCentred(picture, font, 43, 64, Digits8(0), 3);
  DrawText(picture, font, 23, 18, "HIGH", 7);
  DrawText(picture, font, 40, 18, "SCORES", 7);
  DrawTextCentred(picture, font, 43, 57, "LAST SCORE", 7);
  // The loop's moment shown: ghost icons at frame 1, pellets on, lights after one move,
  // ENTER in its bright shade.
  for (int g = 0; g < 4; ++g) Tile5(picture, data, 8 * g + 1, 90, 32 + 7 * g);
  for (auto [x, y] : kPelletPixels) Tile3(picture, data, kPelletTile, x, y);
  Tile3(picture, data, kPelletTile, 101, 80);
  RunningLights(picture, 1);
  // Drawn over ENTER TO PLAY from the same x in transparent mode, the same glyphs land on the same
  // pixels and just change their colour; ESC works alike.
  DrawText(picture, font, 98, 15, "ENTER", 10);
  DrawText(picture, font, 103, 21, "ESC", 2);
  return picture;
}

Picture PlayScreen(const GameData& data, bool inMotion) {
  Picture picture;
  const Font& font = data.font;
  DrawMaze(picture, data);
  DrawText(picture, font, 104, 12, "HIGH SCORE", 7);
  DrawText(picture, font, 104, 30, "YOUR SCORE", 7);
  DrawText(picture, font, 108, 36, Digits8(inMotion ? 12340 : 0), 3, 0);
  DrawText(picture, font, 108, 18, Digits8(80000), 3, 0);
  const int level = inMotion ? 7 : 1;
  // The current level's fruit is on the right and earlier ones follow to the left, nine at most:
  // level 7 puts fruits 7 to 1 at x 78 down to 42, level 1 a single one at 78.
  for (int i = level, x = 78; i > std::max(0, level - 9); --i, x -= 6) {
    Tile5(picture, data, kFruitTile[static_cast<std::size_t>(std::min(i, 21))], x, 94);
  }
  DrawLives(picture, data, inMotion ? 5 : 3);
  DrawSoundIndicator(picture, font);
  if (!inMotion) {
    for (std::size_t g = 0; g < kGhosts.size(); ++g) {
      Tile5(picture, data, static_cast<int>(8 * g) + 2 * kGhosts[g].heading, kGhosts[g].x, kGhosts[g].y);
    }
    Tile5(picture, data, 76, 40, 68);
    Tile5(picture, data, 95, 154, 0);
    DrawTextCentred(picture, font, 43, 50, "READY!", 14);
  } else {
    // Figures in play: a chasing ghost, frightened and flashing ones, eyes going home,
    // the eater with its mouth open, the level's fruit.
    Tile5(picture, data, 0 * 8 + 2 * 1 + 1, 54, 26);  // STINKY heading right
    Tile5(picture, data, 1 * 8 + 2 * 2, 3, 50);       // KINKY heading down
    Tile5(picture, data, 32 + 2 * 3 + 1, 18, 68);     // frightened, heading left
    Tile5(picture, data, 40 + 2 * 1, 63, 68);         // flashing
    Tile5(picture, data, 48 + 2 * 0, 27, 35);         // eyes heading up
    Tile5(picture, data, 64 + 4 * 1 + 1, 33, 68);     // the eater heading right, mouth open
    Tile5(picture, data, kFruitTile[static_cast<std::size_t>(level)], 40, 50);
    DrawText(picture, font, 69 - 2, 80, "400", 11, 0);
  }
  return picture;
}

Picture FlashScreen(const GameData& data) {
  Picture picture = PlayScreen(data, false);
  // Wiping and redrawing the maze removes the ghosts, the eater and READY!. The second fill has to
  // follow the maze, or its tiles would come back, and Whiten comes last so that it recolours the
  // finished picture, the right-hand side included.
  FillRect(picture, 0, 0, 85, 92, 0);
  DrawMaze(picture, data);
  FillRect(picture, 33, 38, 52, 49, 0);
  Whiten(picture);
  return picture;
}

Picture InitialsScreen(const GameData& data) {
  Picture picture = TitleScreen(data);
  const Font& font = data.font;
  DrawPanel(picture);
  DrawTextCentred(picture, font, 43, 18, "\\EEXCELLENT!", 7);
  DrawTextCentred(picture, font, 43, 27, "\\BYOU HAVE THE", 7);
  DrawTextCentred(picture, font, 43, 33, "\\BHIGH SCORE!", 7);
  DrawTextCentred(picture, font, 43, 42, "\\FENTER YOUR", 7);
  DrawTextCentred(picture, font, 43, 48, "\\FINITIALS", 7);
  DrawTextCentred(picture, font, 43, 59, "ZB\\9_", 15);
  return picture;
}

Picture CalibrationScreen(const GameData& data, bool inGame) {
  Picture picture = inGame ? PlayScreen(data, false) : Picture{};
  const int centre = inGame ? 43 : 79;
  if (inGame) {
    // Only the maze area is covered, so the scores on the right and the row at the bottom remain.
    FillRect(picture, 0, 0, 84, 92, 1);
  } else {
    FillRect(picture, 0, 0, 159, 99, 1);
  }
  for (std::size_t e = 0; e < std::size(kCalibrationTexts); ++e) {
    DrawTextCentred(picture, data.font, centre, kCalibrationY[e], kCalibrationTexts[e], 7);
  }
  // Mode 1 paints the cells in colour 1, the same as the fill above, so the blank padding does not
  // show.
  DrawTextCentred(picture, data.font, centre - 17, 30, "  1731  ", 11, 1);
  DrawTextCentred(picture, data.font, centre + 17, 30, "  1690  ", 11, 1);
  return picture;
}

}  // namespace datagen
