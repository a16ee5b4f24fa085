// SPDX-License-Identifier: MIT
// The font: glyph pictures with their advances, and FONTS.DAT.
//
// Source directives:
//   glyphs CHARS          pictures of the listed characters follow, side by side,
//                         five lines of '#' (set) and '.' (clear)
//   advance CODE N        the advance of character CODE (decimal) in pixels; by default
//                         a glyph advances by its picture's width plus one
//   copy TO FROM          the characters of TO take the glyphs of FROM, one for one
#pragma once

#include <array>
#include <string>

#include "datagen/common.h"

namespace datagen {

constexpr int kGlyphRows = 5;     // the panel's lines stand 6 pixels apart
constexpr int kGlyphColumns = 4;  // the opaque mode draws 4 columns
constexpr std::size_t kFontFileSize = 1152;

struct Font {
  std::array<std::array<std::uint8_t, 8>, 128> glyphs{};  // row bytes, bit 7 leftmost
  std::array<std::uint8_t, 128> widths{};
  std::array<bool, 128> defined{};
};

Font ParseFont(const Source& source);
Bytes EncodeFont(const Font& font);  // 1024 glyph bytes, then 128 widths
Font DecodeFont(const Bytes& file);  // fails unless the file has exactly 1152 bytes

// Fails, naming the character and the text, when a text uses a glyph the font lacks.
void CheckFontCovers(const Font& font, const std::string& text, const std::string& where);

}  // namespace datagen
