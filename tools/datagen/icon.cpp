// SPDX-License-Identifier: MIT
#include "datagen/icon.h"

#include <png.h>

#include <cstdio>
#include <fstream>

#include "datagen/picture.h"

namespace datagen {

Icon DrawIcon(const Tile& tile, int size) {
  Icon icon{size, std::vector<std::uint32_t>(static_cast<std::size_t>(size * size), 0)};
  const int scale = size / tile.size;
  const int offset = (size - scale * tile.size) / 2;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const int col = (x - offset) / scale, row = (y - offset) / scale;
      if (x < offset || y < offset || col >= tile.size || row >= tile.size) continue;
      const int colour = tile.pixel[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
      if (colour != kTransparent) icon.argb[static_cast<std::size_t>(y * size + x)] = 0xFF000000u | kPalette[colour];
    }
  }
  return icon;
}

Icon DrawIcon(const PictureSheet& sprites, int size) {
  const auto tile = sprites.numbered.find(kIconTile);
  if (tile == sprites.numbered.end())
    Fail("the sprite sheet has no eater for the icon (tile " + std::to_string(kIconTile) + ")");
  return DrawIcon(tile->second, size);
}

void WriteIconPng(const Icon& icon, const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) Fail("cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    Fail("cannot write " + path);
  }
  png_init_io(png, file);
  const auto side = static_cast<png_uint_32>(icon.size);
  png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<std::size_t>(icon.size * 4));
  for (int y = 0; y < icon.size; ++y) {
    for (int x = 0; x < icon.size; ++x) {
      const std::uint32_t p = icon.argb[static_cast<std::size_t>(y * icon.size + x)];
      for (int i = 0; i < 4; ++i) {
        static constexpr int kShift[4] = {16, 8, 0, 24};  // R, G, B, A
        row[static_cast<std::size_t>(x * 4 + i)] = static_cast<png_byte>(p >> kShift[i]);
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

std::string IconHeader(const Icon& icon) {
  std::string text =
      "// The window's icon, made by zubi-datagen from the sprite sheet.\n#pragma once\n\n#include <cstdint>\n\n";
  text += "constexpr int kWindowIconSize = " + std::to_string(icon.size) + ";\n";
  text += "constexpr std::uint32_t kWindowIcon[] = {";
  char hex[16];
  for (std::size_t i = 0; i < icon.argb.size(); ++i) {
    std::snprintf(hex, sizeof hex, "0x%08X,", icon.argb[i]);
    text += (i % 8 == 0 ? "\n   " : "") + std::string(" ") + hex;
  }
  text += "\n};\n";
  return text;
}

std::string WriteIcons(const PictureSheet& sprites, const std::string& dir) {
  std::string written;
  for (int size : kIconSizes) {
    const std::string path = dir + "/zubi-" + std::to_string(size) + ".png";
    WriteIconPng(DrawIcon(sprites, size), path);
    written += path + "\n";
  }
  const std::string header = dir + "/window_icon.h";
  std::ofstream out(header, std::ios::binary | std::ios::trunc);
  out << IconHeader(DrawIcon(sprites, kWindowIconSize));
  if (!out.flush()) Fail("cannot write " + header);
  return written + header + "\n";
}

}  // namespace datagen
