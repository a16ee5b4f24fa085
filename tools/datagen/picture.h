// SPDX-License-Identifier: MIT
// The 160 x 100 picture in 16 colours, drawn the way the program draws it: tiles from
// the sheet bytes (value and mask per cell), glyphs from the FONTS.DAT bytes.
#pragma once

#include <array>
#include <string>

#include "datagen/common.h"
#include "datagen/font.h"

namespace datagen {

constexpr int kPictureWidth = 160;
constexpr int kPictureHeight = 100;

// The standard colours of the colour text palette, as 0xRRGGBB.
extern const std::array<std::uint32_t, 16> kPalette;

struct Picture {
  int width = kPictureWidth;
  int height = kPictureHeight;
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kPictureWidth * kPictureHeight, 0);

  std::uint8_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; }
  std::uint8_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

void PutPixel(Picture& picture, int x, int y, int colour);
void FillRect(Picture& picture, int x1, int y1, int x2, int y2, int colour);
void DrawBox(Picture& picture, int x1, int y1, int x2, int y2, int colour);

// A tile of an encoded sheet (24 bytes a 3 x 3 tile, 60 a 5 x 5 one) at (x, y):
// the form for the parity of x, each cell := (cell AND mask) OR value.
void DrawSheetTile(Picture& picture, const Bytes& sheet, int size, int tile, int x, int y);

// Text with the colour escapes, in the transparent mode (128) or an opaque one.
int TextWidth(const Font& font, const std::string& text);
void DrawText(Picture& picture, const Font& font, int x, int y, const std::string& text, int colour, int mode = 128);
void DrawTextCentred(Picture& picture, const Font& font, int x, int y, const std::string& text, int colour,
                     int mode = 128);
// The start x of a centred text, as the program computes it.
int CentredStart(const Font& font, int x, const std::string& text);

// Columns a text touches: the set pixels (transparent) or the painted cells (opaque).
struct Extent {
  int left = 0, right = -1;  // right < left: nothing
};
Extent TextExtent(const Font& font, int x, const std::string& text, int mode = 128);

// The level-complete recolouring: 1 and 5 become 7, 9 and 13 become 15.
void Whiten(Picture& picture);

// Writes the picture as a PNG, every pixel scaled to sx by sy.
void WritePng(const Picture& picture, const std::string& path, int sx, int sy);

}  // namespace datagen
