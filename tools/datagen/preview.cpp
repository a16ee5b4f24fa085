// SPDX-License-Identifier: MIT
#include "datagen/preview.h"

#include <algorithm>

#include "datagen/gamedata.h"
#include "datagen/picture.h"
#include "datagen/screens.h"

namespace datagen {

namespace {

// Pixels of the 160 x 100 picture stand on a 4:3 screen: 5 wide by 6 high keeps that shape.
constexpr int kScaleX = 5;
constexpr int kScaleY = 6;
constexpr int kBackdrop = 8;  // dark grey behind the sheets, so transparent pixels show

Picture Blank(int width, int height, int colour) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.assign(static_cast<std::size_t>(width * height), static_cast<std::uint8_t>(colour));
  return picture;
}

// Every tile of a sheet at an even and at an odd x (the two stored forms), numbered.
Picture SheetPicture(const GameData& data, const std::string& file, int size) {
  const Bytes& sheet = data.files.at(file);
  const int count = static_cast<int>(sheet.size()) / (size == 3 ? 24 : 60);
  const int perRow = 8;
  const int cellWidth = 14 + 2 * (size + 3);
  const int cellHeight = std::max(size, 5) + 4;
  Picture picture = Blank(perRow * cellWidth + 2, ((count + perRow - 1) / perRow) * cellHeight + 2, kBackdrop);
  for (int n = 0; n < count; ++n) {
    int x = 2 + (n % perRow) * cellWidth;
    int y = 2 + (n / perRow) * cellHeight;
    DrawText(picture, data.font, x, y, std::to_string(n), 15);
    int tx = x + 14;  // even, as every cell starts at an even x
    DrawSheetTile(picture, sheet, size, n, tx, y);
    DrawSheetTile(picture, sheet, size, n, tx + size + 2, y);  // odd
  }
  return picture;
}

Picture FontPicture(const GameData& data) {
  const Font& font = data.font;
  Picture picture = Blank(16 * 10 + 4, 6 * 16 + 40, 0);
  for (int code = 32; code < 128; ++code) {
    int i = code - 32;
    int x = 2 + (i % 16) * 10;
    int y = 2 + (i / 16) * 16;
    // The glyph opaque on blue shows its 4 x 5 cell; below it, its advance as a bar.
    const std::string one = code == '\\' ? std::string(2, '\\') : std::string(1, static_cast<char>(code));
    DrawText(picture, font, x, y, one, 15, 1);
    FillRect(picture, x, y + 7, x + font.widths[static_cast<std::size_t>(code)] - 1, y + 7, 12);
    DrawText(picture, font, x, y + 9, one, 14);
  }
  int y = 2 + 6 * 16;
  DrawText(picture, font, 2, y, "THE QUICK BROWN FOX JUMPS", 15);
  DrawText(picture, font, 2, y + 7, "OVER THE LAZY DOG 0123456789", 11);
  DrawText(picture, font, 2, y + 14, "!\"#$%&'()*+,-./:;<=>?@[\\\\]^_", 10);
  DrawText(picture, font, 2, y + 21, "score 00012340 high 00080000", 14, 0);
  return picture;
}

Picture TextsPicture(const GameData& data) {
  std::vector<ScreenText> texts = ProgramScreenTexts(data.font);
  // One row per distinct text, drawn at its own x and in its own colours and mode.
  std::vector<ScreenText> shown;
  for (const ScreenText& text : texts) {
    bool seen = std::any_of(shown.begin(), shown.end(), [&](const ScreenText& s) {
      return s.text == text.text && s.mode == text.mode && s.x == text.x;
    });
    if (!seen && text.where.rfind("points", 0) != 0) shown.push_back(text);
  }
  Picture picture = Blank(160, static_cast<int>(shown.size()) * 7 + 4, 0);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const ScreenText& text = shown[i];
    int y = 2 + static_cast<int>(i) * 7;
    // The room the text has, as a dark band.
    FillRect(picture, text.left, y - 1, std::min(text.right, 159), y + 5, text.mode == 128 ? 8 : 1);
    if (text.centred) {
      DrawTextCentred(picture, data.font, text.x, y, text.text, text.colour, text.mode);
    } else {
      DrawText(picture, data.font, text.x, y, text.text, text.colour, text.mode);
    }
  }
  return picture;
}

}  // namespace

std::string WritePreviews(const GameData& data, const std::string& dir) {
  std::string written;
  auto write = [&](const Picture& picture, const std::string& name, int sx, int sy) {
    WritePng(picture, dir + "/" + name, sx, sy);
    written += "  " + dir + "/" + name + "\n";
  };
  write(MazePicture(data), "maze.png", kScaleX, kScaleY);
  write(TitleScreen(data), "title.png", kScaleX, kScaleY);
  write(PlayScreen(data, false), "play.png", kScaleX, kScaleY);
  write(PlayScreen(data, true), "play-moving.png", kScaleX, kScaleY);
  write(FlashScreen(data), "flash.png", kScaleX, kScaleY);
  write(InitialsScreen(data), "initials.png", kScaleX, kScaleY);
  write(CalibrationScreen(data, false), "calibration.png", kScaleX, kScaleY);
  write(CalibrationScreen(data, true), "calibration-game.png", kScaleX, kScaleY);
  write(SheetPicture(data, "MAPTILES.DAT", 3), "maptiles.png", 8, 9);
  write(SheetPicture(data, "SPRITES.DAT", 5), "sprites.png", 6, 7);
  write(FontPicture(data), "font.png", 6, 7);
  write(TextsPicture(data), "texts.png", kScaleX, kScaleY);
  return written;
}

}  // namespace datagen
