// SPDX-License-Identifier: MIT
#include "datagen/font.h"

namespace datagen {

namespace {

// Codes 33 to 126 are shown as the character and its number, such as glyph 'A' (65). The blank,
// control codes and anything from 127 up get the number alone, which keeps the message readable.
std::string GlyphName(int code) {
  if (code > 32 && code < 127)
    return std::string("glyph '") + static_cast<char>(code) + "' (" + std::to_string(code) + ")";
  return "glyph " + std::to_string(code);
}

}  // namespace

// Reads the directives from top to bottom, and each one works on the font as left by those before
// it. The first mistake ends the parse through Fail, so a caller never gets a half-filled font.
Font ParseFont(const Source& source) {
  Font font;
  // Remembers which widths came from an "advance" line, so that a "glyphs" block further down
  // doesn't replace them with its computed width.
  std::array<bool, 128> advanceGiven{};
  for (std::size_t i = 0; i < source.lines.size(); ++i) {
    if (IsBlankOrComment(source.lines[i])) continue;
    // Trailing comments are not cut off here, because ';' may itself be one of the characters to
    // draw. A note after a directive would count as extra words.
    std::string_view line = Trim(source.lines[i]);
    std::vector<std::string> words = SplitWords(line);
    if (words[0] == "glyphs") {
      if (words.size() != 2) Fail(source, i, "expected: glyphs CHARACTERS (no blanks between them)");
      const std::string& chars = words[1];
      std::vector<std::vector<std::string>> rows;
      // Moves the outer index i along, so the main loop goes on after the last picture row. Blank
      // and comment lines between the rows are skipped and don't count as rows.
      while (rows.size() < kGlyphRows) {
        ++i;
        // i is already past the end here, so the error names the last line that exists.
        if (i >= source.lines.size()) Fail(source, i - 1, "the glyph pictures need 5 lines");
        if (IsBlankOrComment(source.lines[i])) continue;
        std::vector<std::string> parts = SplitWords(source.lines[i]);
        if (parts.size() != chars.size()) {
          Fail(source, i,
               "expected " + std::to_string(chars.size()) + " glyph pictures, found " + std::to_string(parts.size()));
        }
        rows.push_back(parts);
      }
      for (std::size_t g = 0; g < chars.size(); ++g) {
        int code = static_cast<unsigned char>(chars[g]);
        if (code >= 128) Fail(source, i, "character codes stop at 127");
        if (font.defined[static_cast<std::size_t>(code)]) Fail(source, i, GlyphName(code) + " is drawn twice");
        const std::size_t width = rows[0][g].size();
        for (int r = 0; r < kGlyphRows; ++r) {
          const std::string& part = rows[static_cast<std::size_t>(r)][g];
          if (part.size() != width) Fail(source, i, GlyphName(code) + ": its rows differ in width");
          std::uint8_t bits = 0;
          for (std::size_t x = 0; x < part.size(); ++x) {
            if (part[x] == '#') {
              // The leftmost pixel is the highest bit: "#.#" gives 0x80 | 0x20 = 0xA0.
              bits = static_cast<std::uint8_t>(bits | (0x80 >> x));
            } else if (part[x] != '.') {
              Fail(source, i, GlyphName(code) + ": '" + part[x] + "' is neither '#' nor '.'");
            }
          }
          font.glyphs[static_cast<std::size_t>(code)][static_cast<std::size_t>(r)] = bits;
        }
        if (width > static_cast<std::size_t>(kGlyphColumns)) {
          Fail(source, i,
               GlyphName(code) + " is " + std::to_string(width) + " pixels wide; the opaque mode draws only 4");
        }
        font.defined[static_cast<std::size_t>(code)] = true;
        // Without an explicit advance, one empty column separates the glyph from the next: a
        // picture 3 pixels wide advances by 4.
        if (!advanceGiven[static_cast<std::size_t>(code)]) {
          font.widths[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(width + 1);
        }
      }
    } else if (words[0] == "advance") {
      if (words.size() != 3) Fail(source, i, "expected: advance CODE PIXELS");
      int code = ParseInt(source, i, words[1], 0, 127);
      font.widths[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(ParseInt(source, i, words[2], 0, 16));
      advanceGiven[static_cast<std::size_t>(code)] = true;
      if (code == ' ') font.defined[static_cast<std::size_t>(code)] = true;  // a blank needs no picture
    } else if (words[0] == "copy") {
      if (words.size() != 3 || words[1].size() != words[2].size()) {
        Fail(source, i, "expected: copy TO FROM with as many characters in each");
      }
      // Pairs are handled from left to right, so a later pair may copy a character that an earlier
      // one has just filled. The width comes along with the picture, so an "advance" meant for the
      // target has to follow the copy.
      for (std::size_t g = 0; g < words[1].size(); ++g) {
        auto to = static_cast<std::size_t>(static_cast<unsigned char>(words[1][g]));
        auto from = static_cast<std::size_t>(static_cast<unsigned char>(words[2][g]));
        if (to >= 128 || from >= 128) Fail(source, i, "character codes stop at 127");
        if (!font.defined[from]) Fail(source, i, GlyphName(static_cast<int>(from)) + " has no picture to copy");
        font.glyphs[to] = font.glyphs[from];
        font.widths[to] = font.widths[from];
        font.defined[to] = true;
      }
    } else {
      Fail(source, i, "unknown directive '" + words[0] + "'");
    }
  }
  return font;
}

// The layout is 128 glyphs of 8 row bytes (1024 bytes), then 128 width bytes, 1152 in all.
// Characters without a picture keep their place, since the position in the file is the character
// code.
Bytes EncodeFont(const Font& font) {
  Bytes out;
  for (const auto& glyph : font.glyphs) out.insert(out.end(), glyph.begin(), glyph.end());
  out.insert(out.end(), font.widths.begin(), font.widths.end());
  if (out.size() != kFontFileSize) {
    Fail("FONTS.DAT would be " + std::to_string(out.size()) + " bytes, the program reads exactly 1152");
  }
  return out;
}

Font DecodeFont(const Bytes& file) {
  if (file.size() != kFontFileSize) {
    Fail("FONTS.DAT is " + std::to_string(file.size()) + " bytes, the program reads exactly 1152");
  }
  Font font;
  // For code 65 the rows are bytes 520 to 527 and the width is byte 1089.
  for (std::size_t code = 0; code < 128; ++code) {
    for (std::size_t r = 0; r < 8; ++r) font.glyphs[code][r] = file[code * 8 + r];
    font.widths[code] = file[1024 + code];
    // The file doesn't record which characters were drawn, so all count as defined. On a decoded
    // font, CheckFontCovers can thus only object to codes from 128 up.
    font.defined[code] = true;
  }
  return font;
}

// Walks the text by the rules of its colour escapes: in "\Ein" the backslash and the E are
// skipped, and only i and n need a glyph.
void CheckFontCovers(const Font& font, const std::string& text, const std::string& where) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto code = static_cast<unsigned char>(text[i]);
    if (code == '\\' && i + 1 < text.size() && text[i + 1] != '\\') {
      ++i;  // a colour escape draws nothing
      continue;
    }
    // A doubled backslash stands for one drawn backslash, so its second half is skipped and the
    // glyph of the backslash itself is checked. A single backslash at the very end of the text is
    // checked the same way.
    if (code == '\\') ++i;
    if (code >= 128 || !font.defined[code]) {
      Fail("font: " + GlyphName(code) + " is missing, but the program draws it in " + where);
    }
  }
}

}  // namespace datagen
