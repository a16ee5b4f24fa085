// SPDX-License-Identifier: MIT
#include "video/font.h"

#include "support/datafile.h"
#include "video/picture.h"

namespace video {

using platform::Text;

namespace {

// Loads a proportional font and measures and draws text with it directly in text-page memory,
// where one attribute byte holds two neighbouring pixels. TextWidth and DrawText both go through
// WalkText, so they agree on escapes and on the length limit. DrawText calls the glyph routine
// stored in the Font by SetTextMode, which LoadFont runs once so that a loaded font can be used at
// once.
constexpr uint8_t kBackslash = 92;
constexpr uint16_t kRetracePolls = 8191;
constexpr uint16_t kStatusPort = 0x3DA;
constexpr uint8_t kVerticalRetrace = 0x08;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Walks the first 40 characters of a text: draw(c) for every character
// drawn, colour(v) for every colour escape.  A backslash takes the next
// character with it; a backslash at the very end of the text is dropped.
template <typename Draw, typename Colour>
void WalkText(const Text& text, Draw draw, Colour colour) {
    const uint8_t n = text.size() < kTextLimit ? text.size() : kTextLimit;
    for (uint8_t i = 0; i < n; ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c != kBackslash) {
            draw(c, false);
            continue;
        }
        // This also drops a backslash that is the 40th character of a longer text, since its
        // partner lies past the limit.
        if (++i == n) break;
        const char next = text[i];
        // A character that is neither a backslash nor a hex digit is swallowed with its backslash:
        // nothing is drawn and the colour stays.
        if (next == '\\') draw(kBackslash, true);
        else if (const int v = HexValue(next); v >= 0) colour(static_cast<uint8_t>(v));
    }
}

// Codes of 128 and above have no glyph in the font: they draw nothing.
// Cells past the right or bottom edge of the picture are clipped.
uint8_t* GlyphCell(uint8_t x, int k, int row) {
    // Two pixels share a cell, and the + 1 below skips the character byte to reach the attribute:
    // x = 5 with k = 1 gives cell 3, byte 7 of the row.
    const int cell = (x >> 1) + k;
    if (cell >= kCellColumns || row >= kPictureHeight) return nullptr;
    return platform::TextPage() + row * kScreenRowBytes + 2 * cell + 1;
}

}  // namespace

Font* LoadFont(const Text& name) {
    Font* font = platform::New<Font>();
    const Text fileName = support::DataFileName(name);

    uint16_t handle = 0, done = 0;
    support::CheckFile(platform::DosOpen(fileName, platform::kOpenReadWrite, handle), "opening", fileName);
    support::CheckFile(platform::DosRead(handle, font->glyphs, sizeof font->glyphs, done), "reading", fileName);
    // A read can succeed and still deliver fewer bytes, so the count is tested apart from the DOS
    // result; a short file ends the program.
    if (done != sizeof font->glyphs) support::FileError(100, "reading", fileName);
    support::CheckFile(platform::DosRead(handle, font->widths, sizeof font->widths, done), "reading", fileName);
    if (done != sizeof font->widths) support::FileError(100, "reading", fileName);
    support::CheckFile(platform::DosClose(handle), "closing", fileName);
    font->backslashWidth = font->widths[kBackslash];
    // DrawText calls through drawGlyph without a test, so it must be set before the font is handed
    // out.
    SetTextMode(*font, kTransparentText);
    return font;
}

void FreeFont(Font* font) {
    if (font != nullptr) platform::Dispose(font);
}

void SetTextMode(Font& font, uint8_t mode) {
    font.textMode = mode;
    font.drawGlyph = mode == kTransparentText ? &DrawGlyphTransparent : &DrawGlyphOpaque;
}

uint16_t TextWidth(const Font& font, const Text& text) {
    uint16_t width = 0;
    WalkText(
        text,
        [&](uint8_t c, bool doubled) {
            // The mask keeps the index inside the 128 widths. Code 200 draws nothing but still
            // advances by the width of code 72.
            width = static_cast<uint16_t>(width + (doubled ? font.backslashWidth : font.widths[c & 0x7F]));
        },
        [](uint8_t) {});
    return width;
}

void DrawText(const Font& font, uint8_t x, uint8_t y, const Text& text, uint8_t colour) {
    uint8_t pen = x;
    WalkText(
        text,
        [&](uint8_t c, bool) {
            font.drawGlyph(pen, y, c, colour, font.textMode, font);
            pen = static_cast<uint8_t>(pen + font.widths[c & 0x7F]);
        },
        [&](uint8_t v) { colour = v; });
}

void DrawTextCentred(const Font& font, uint8_t x, uint8_t y, const Text& text, uint8_t colour) {
    // Half the width is rounded down: x = 80 and a width of 31 start the text at 65.
    const auto start = static_cast<uint8_t>(x - TextWidth(font, text) / 2);
    DrawText(font, start, y, text, colour);
}

void DrawGlyphTransparent(uint8_t x, uint8_t y, uint8_t code, uint8_t colour, uint8_t, const Font& font) {
    if (code >= 128) return;
    colour &= 0x0F;
    for (int r = 0; r < 8; ++r) {
        uint8_t b = font.glyphs[code * 8 + r];
        // At odd x the first column belongs in the right half of its cell, so the row moves one
        // bit; bit 0 drops out and seven columns remain.
        if (x & 1) b = static_cast<uint8_t>(b >> 1);
        for (int k = 0; k < 4; ++k) {
            const bool left = b & (0x80 >> (2 * k));
            const bool right = b & (0x40 >> (2 * k));
            if (!left && !right) continue;
            uint8_t* cell = GlyphCell(x, k, y + r);
            if (cell == nullptr) continue;
            // The low four bits are the left pixel and the high four the right. Each is replaced
            // alone, so the neighbour survives: colour 5 on the left turns 0x30 into 0x35.
            if (left) *cell = static_cast<uint8_t>((*cell & 0xF0) | colour);
            if (right) *cell = static_cast<uint8_t>((*cell & 0x0F) | (colour << 4));
        }
    }
}

// Draws a fixed area of 4 x 5 pixels in whole cells, with no shift for odd x, so x is in effect
// rounded down to even.
void DrawGlyphOpaque(uint8_t x, uint8_t y, uint8_t code, uint8_t colour, uint8_t mode, const Font& font) {
    if (code >= 128) return;
    colour &= 0x0F;
    const uint8_t background = mode & 0x0F;
    for (int r = 0; r < 5; ++r) {
        const uint8_t b = font.glyphs[code * 8 + r];
        for (int k = 0; k < 2; ++k) {
            uint8_t* cell = GlyphCell(x, k, y + r);
            if (cell == nullptr) continue;
            // With colour 15, mode 1 and row bits 0xA0, the first cell gets low 15 and high 1,
            // which makes 0x1F.
            const uint8_t low = (b & (0x80 >> (2 * k))) ? colour : background;
            const uint8_t high = (b & (0x40 >> (2 * k))) ? colour : background;
            *cell = static_cast<uint8_t>(low | (high << 4));
        }
    }
}

// Returns at once if a retrace is already running, so two quick calls can both end within the same
// one. The poll limit keeps a status bit that stays clear from hanging the program.
void WaitRetrace() {
    for (uint16_t i = 0; i < kRetracePolls; ++i)
        if (platform::In8(kStatusPort) & kVerticalRetrace) return;
}

}  // namespace video
