// SPDX-License-Identifier: MIT
// The proportional font of FONTS.DAT and the text drawn with it straight
// onto the screen.  Texts carry backslash colour escapes ("S\FO\7UND") and
// only their first 40 characters are used.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace video {

struct Font;
using GlyphRoutine = void (*)(uint8_t x, uint8_t y, uint8_t code, uint8_t colour, uint8_t mode, const Font& font);

constexpr uint8_t kTransparentText = 128;  // the text mode of glyphs without background
constexpr uint8_t kTextLimit = 40;         // characters of a text that are used

struct Font {
    static constexpr uint16_t kHeapBytes = 1168;  // its size on the heap
    uint8_t glyphs[1024];                         // 8 bytes a code 0..127, a byte a row, bit 7 leftmost
    uint8_t widths[128];                          // advance of each code in pixels
    uint16_t backslashWidth;                      // advance of a doubled backslash
    uint8_t textMode;                             // the value last given to SetTextMode
    GlyphRoutine drawGlyph;                       // DrawGlyphTransparent for mode 128, else DrawGlyphOpaque
};

constexpr uint16_t kFontFileBytes = 1152;  // glyphs, then widths

// Creates a Font on the heap from NAME.DAT, in text mode 128.
Font* LoadFont(const platform::Text& name);
// Returns the Font to the heap.
void FreeFont(Font* font);
// 128: transparent glyphs; any other value: opaque on colour (mode AND 15).
void SetTextMode(Font& font, uint8_t mode);
// Width in pixels of the text, escapes not counted.
uint16_t TextWidth(const Font& font, const platform::Text& text);
// Draws the text with its top-left at (x, y), in colour until an escape changes it.
void DrawText(const Font& font, uint8_t x, uint8_t y, const platform::Text& text, uint8_t colour);
// Draws the text so that its middle falls on x.
void DrawTextCentred(const Font& font, uint8_t x, uint8_t y, const platform::Text& text, uint8_t colour);
void DrawGlyphTransparent(uint8_t x, uint8_t y, uint8_t code, uint8_t colour, uint8_t mode, const Font& font);
void DrawGlyphOpaque(uint8_t x, uint8_t y, uint8_t code, uint8_t colour, uint8_t mode, const Font& font);
// Returns when the display is in vertical retrace, or after 8191 polls.
void WaitRetrace();

}  // namespace video
