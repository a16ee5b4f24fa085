// SPDX-License-Identifier: MIT
#include "datagen/picture.h"

#include <png.h>

#include <algorithm>
#include <cstdio>

namespace datagen {

const std::array<std::uint32_t, 16> kPalette{0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                             0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                             0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Drops pixels outside the picture, so shapes and glyphs may run over an edge without being cut by
// their callers; the colour keeps its low four bits.
void PutPixel(Picture& picture, int x, int y, int colour) {
  if (x >= 0 && x < picture.width && y >= 0 && y < picture.height) {
    picture.At(x, y) = static_cast<std::uint8_t>(colour & 15);
  }
}

void FillRect(Picture& picture, int x1, int y1, int x2, int y2, int colour) {
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) PutPixel(picture, x, y, colour);
  }
}

void DrawBox(Picture& picture, int x1, int y1, int x2, int y2, int colour) {
  for (int x = x1; x <= x2; ++x) {
    PutPixel(picture, x, y1, colour);
    PutPixel(picture, x, y2, colour);
  }
  for (int y = y1; y <= y2; ++y) {
    PutPixel(picture, x1, y, colour);
    PutPixel(picture, x2, y, colour);
  }
}

namespace {

// A cell byte of the picture: the even pixel in the low nibble.
int CellByte(const Picture& picture, int cell, int y) {
  // A cell holds pixels 2 * cell and 2 * cell + 1; one past the right edge reads as 0 here and is
  // dropped by SetCellByte. Checking the row is left to the caller.
  int x = cell * 2;
  int low = x < picture.width ? picture.At(x, y) : 0;
  int high = x + 1 < picture.width ? picture.At(x + 1, y) : 0;
  return low | (high << 4);
}

void SetCellByte(Picture& picture, int cell, int y, int byte) {
  int x = cell * 2;
  if (x < picture.width) picture.At(x, y) = static_cast<std::uint8_t>(byte & 15);
  if (x + 1 < picture.width) picture.At(x + 1, y) = static_cast<std::uint8_t>((byte >> 4) & 15);
}

}  // namespace

void DrawSheetTile(Picture& picture, const Bytes& sheet, int size, int tile, int x, int y) {
  // A 3 x 3 tile takes 2 cells a row, 12 bytes a form and 24 a tile; a 5 x 5 one takes 3 cells, 30
  // and 60 bytes. The form for odd x is stored first, so tile 2 of a 3 x 3 sheet starts at 48 for
  // odd x and at 60 for even x.
  const int cells = (size + 1) / 2;
  const int formBytes = size * cells * 2;
  std::size_t start = static_cast<std::size_t>(tile * formBytes * 2 + ((x & 1) == 0 ? formBytes : 0));
  if (start + static_cast<std::size_t>(formBytes) > sheet.size()) return;
  for (int r = 0; r < size; ++r) {
    if (y + r < 0 || y + r >= picture.height) continue;
    for (int c = 0; c < cells; ++c) {
      std::size_t at = start + static_cast<std::size_t>(r * cells * 2 + c * 2);
      int cell = (x >> 1) + c;
      // Set mask bits keep what the picture already shows, and clear ones make room for the value,
      // which is how a shape's surroundings stay visible.
      SetCellByte(picture, cell, y + r, (CellByte(picture, cell, y + r) & sheet[at + 1]) | sheet[at]);
    }
  }
}

namespace {

// The walk of the program's text operations: calls draw(code, colour) for every
// drawn character and answers the widths' sum.
template <typename Draw>
int WalkText(const Font& font, const std::string& text, int colour, Draw draw) {
  // The limit of 40 counts escape characters too. A colour set by an escape holds until the next
  // one and adds no width: S\FO\7UND draws S in the starting colour, O in 15 and UND in 7, and is
  // as wide as SOUND.
  std::string cut = text.substr(0, 40);
  int width = 0;
  for (std::size_t i = 0; i < cut.size(); ++i) {
    int code = static_cast<unsigned char>(cut[i]);
    if (code == '\\') {
      if (i + 1 >= cut.size()) break;
      // Takes the escaped character out of the text, so an unknown escape disappears without
      // drawing; a lone backslash at the end stops the walk.
      int next = static_cast<unsigned char>(cut[++i]);
      if (next == '\\') {
        draw(next, colour);
        width += font.widths[92];
      } else if (next >= '0' && next <= '9') {
        colour = next - '0';
      } else if (next >= 'A' && next <= 'F') {
        colour = next - 'A' + 10;
      } else if (next >= 'a' && next <= 'f') {
        colour = next - 'a' + 10;
      }
      continue;
    }
    draw(code, colour);
    width += font.widths[static_cast<std::size_t>(code & 0x7F)];
  }
  return width;
}

void DrawGlyph(Picture& picture, const Font& font, int x, int y, int code, int colour, int mode) {
  const auto& glyph = font.glyphs[static_cast<std::size_t>(code & 0x7F)];
  if (mode == 128) {
    // From an odd x the row byte moves one bit right, so glyph column j lands on x + j.
    for (int r = 0; r < 8; ++r) {
      int bits = glyph[static_cast<std::size_t>(r)];
      if (x & 1) bits >>= 1;
      for (int j = 0; j < 8; ++j) {
        if (bits & (0x80 >> j)) PutPixel(picture, (x & ~1) + j, y + r, colour);
      }
    }
  } else {
    // An opaque glyph paints its whole 4 x 5 cell, background included, from the even column at or
    // left of x: x 41 paints columns 40 to 43.
    for (int r = 0; r < 5; ++r) {
      int bits = glyph[static_cast<std::size_t>(r)];
      for (int j = 0; j < 4; ++j) PutPixel(picture, (x & ~1) + j, y + r, (bits & (0x80 >> j)) ? colour : (mode & 15));
    }
  }
}

}  // namespace

int TextWidth(const Font& font, const std::string& text) {
  return WalkText(font, text, 0, [](int, int) {}) & 0xFFFF;
}

void DrawText(Picture& picture, const Font& font, int x, int y, const std::string& text, int colour, int mode) {
  int pen = x & 0xFF;
  WalkText(font, text, colour, [&](int code, int c) {
    DrawGlyph(picture, font, pen, y, code, c, mode);
    pen = (pen + font.widths[static_cast<std::size_t>(code & 0x7F)]) & 0xFF;
  });
}

// The half width rounds down: a text 25 wide centred on 43 starts at 43 - 12 = 31. A negative
// start wraps, so -3 becomes 253, beyond the right edge of a 160-wide picture.
int CentredStart(const Font& font, int x, const std::string& text) { return (x - TextWidth(font, text) / 2) & 0xFF; }

void DrawTextCentred(Picture& picture, const Font& font, int x, int y, const std::string& text, int colour, int mode) {
  DrawText(picture, font, CentredStart(font, x, text), y, text, colour, mode);
}

Extent TextExtent(const Font& font, int x, const std::string& text, int mode) {
  Picture scratch;
  // Twice the normal width, so text running off the right side is measured and not clipped; a pen
  // of at most 255 plus an 8-wide glyph still fits.
  scratch.width = 320;
  scratch.pixels.assign(static_cast<std::size_t>(scratch.width * scratch.height), 0);
  // Draw in colour 15 on 0 (opaque: on 1, so painted background shows too).
  DrawText(scratch, font, x, 0, text, 15, mode == 128 ? 128 : 1);
  Extent extent{scratch.width, -1};
  for (int y = 0; y < 8; ++y) {
    for (int px = 0; px < scratch.width; ++px) {
      if (scratch.At(px, y) != 0) {
        extent.left = std::min(extent.left, px);
        extent.right = std::max(extent.right, px);
      }
    }
  }
  return extent;
}

void Whiten(Picture& picture) {
  for (auto& pixel : picture.pixels) {
    // Among the 16 colours the low two bits are 01 for just 1, 5, 9 and 13. OR 7 leaves bit 3
    // alone, so 1 becomes 7 and 9 becomes 15.
    if ((pixel & 3) == 1) pixel = static_cast<std::uint8_t>(pixel | 7);
  }
}

void WritePng(const Picture& picture, const std::string& path, int sx, int sy) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) Fail("cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here with a non-zero result, so the structs and the
  // file are released before Fail.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    Fail("cannot write " + path);
  }
  png_init_io(png, file);
  const int w = picture.width * sx;
  const int h = picture.height * sy;
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<std::size_t>(w * 3));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint32_t rgb = kPalette[picture.At(x / sx, y / sy) & 15];
      row[static_cast<std::size_t>(x * 3)] = static_cast<png_byte>(rgb >> 16);
      row[static_cast<std::size_t>(x * 3 + 1)] = static_cast<png_byte>(rgb >> 8);
      row[static_cast<std::size_t>(x * 3 + 2)] = static_cast<png_byte>(rgb);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

}  // namespace datagen
