// SPDX-License-Identifier: MIT
#include "machine/renderer.h"

#include <algorithm>
#include <cstring>

namespace machine {

const uint32_t kTextPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

uint32_t EgaColour(uint8_t v) {
    const auto level = [](bool primary, bool secondary) { return (primary ? 0xAAu : 0u) + (secondary ? 0x55u : 0u); };
    const uint32_t r = level(v & 0x04, v & 0x20);
    const uint32_t g = level(v & 0x02, v & 0x10);
    const uint32_t b = level(v & 0x01, v & 0x08);
    return r << 16 | g << 8 | b;
}

namespace {

constexpr int kMaxLines = 1024;
constexpr int kMaxColumns = 132;
constexpr uint64_t kCursorFrames = 8;   // the cursor blinks every 8 frames,
constexpr uint64_t kBlinkFrames = 16;   // blinking characters every 16

// The MDA's attributes: foreground, background and underline.
void MonoColours(uint8_t at, uint32_t& fg, uint32_t& bg, bool& underline) {
    const uint32_t normal = 0xAAAAAA, bright = 0xFFFFFF;
    underline = (at & 0x07) == 0x01;
    if ((at & 0x77) == 0x70) {  // reverse video
        fg = 0;
        bg = (at & 0x80) ? bright : normal;
    } else if ((at & 0x77) == 0) {
        fg = bg = 0;
    } else {
        fg = (at & 0x08) ? bright : normal;
        bg = 0;
    }
}

}  // namespace

Renderer::Renderer(Machine& m, Adapter& adapter) : m_(m), a_(adapter) {}

ScanGeometry Renderer::Geometry() const {
    ScanGeometry g;
    const auto& c = a_.crtc;
    if (a_.kind == AdapterKind::Ega || a_.kind == AdapterKind::Vga) {
        const bool vga = a_.kind == AdapterKind::Vga;
        g.glyphStep = vga && (c[9] & 0x80) ? 2 : 1;
        g.rowLines = ((c[9] & 0x1F) + 1) * g.glyphStep;
        g.lines = (c[0x12] | (c[7] & 0x02) << 7 | (vga ? (c[7] & 0x40) << 3 : 0)) + 1;
        g.columns = c[1] + 1;
        g.stride = c[0x13] * 2;
        g.start = static_cast<uint32_t>(c[12] << 8 | c[13]);
        g.dotWidth = (a_.seq[1] & 0x01) ? 8 : 9;
        if (a_.seq[1] & 0x08) g.dotWidth *= 2;  // half dot clock: 40 columns
        g.pageMask = 0x3FFF;
    } else {
        const int charHeight = (c[9] & 0x1F) + 1;
        const int rows = std::min<int>(c[6], c[4] + 1);
        // The MCGA scans each CRTC line twice and shows its 16-row glyphs whole.
        g.rowLines = charHeight * (a_.kind == AdapterKind::Mcga ? 2 : 1);
        g.lines = rows * g.rowLines;
        g.columns = c[1];
        g.stride = c[1];
        g.start = static_cast<uint32_t>((c[12] & 0x3F) << 8 | c[13]);
        bool wide = a_.modeControl & 0x01;
        if (a_.kind == AdapterKind::Pcjr) wide = a_.gate[0] & 0x01;
        g.dotWidth = a_.kind == AdapterKind::Mda ? 9 : wide ? 8 : 16;
        g.segment = a_.kind == AdapterKind::Mda ? 0xB000 : 0xB800;
        g.pageMask = a_.kind == AdapterKind::Mda ? 0x07FF : a_.kind == AdapterKind::Mcga ? 0x3FFF : 0x1FFF;
    }
    g.columns = std::clamp(g.columns, 1, kMaxColumns);
    g.lines = std::clamp(g.lines, 1, kMaxLines);
    g.rowLines = std::max(g.rowLines, 1);
    g.rows = (g.lines + g.rowLines - 1) / g.rowLines;
    return g;
}

uint32_t Renderer::Colour(int n) const {
    n &= 0x0F;
    switch (a_.kind) {
        case AdapterKind::Ega:
        case AdapterKind::Vga: return EgaColour(a_.attr[n] & 0x3F);
        case AdapterKind::Pcjr: return kTextPalette[a_.gate[0x10 + (n & a_.gate[1] & 0x0F)] & 0x0F];
        case AdapterKind::Tandy: return kTextPalette[a_.gate[0x10 + n] & 0x0F];
        default: return kTextPalette[n];
    }
}

bool Renderer::BlinkOn() const { return (m_.Now() / kFrameClocks / kBlinkFrames) % 2 == 0; }

bool Renderer::GraphicsActive() const { return a_.kind != AdapterKind::Mda && Geometry().rows >= 50; }

void Renderer::Render(Picture& out) {
    const ScanGeometry g = Geometry();
    const int width = g.columns * g.dotWidth;
    out.width = width;
    out.height = g.lines;
    out.pixels.assign(static_cast<size_t>(width) * g.lines, 0);

    const uint8_t* page = m_.Memory(g.segment, 0);
    const size_t pageBytes = (g.pageMask + 1) * 2;
    page_.assign(page, page + pageBytes);
    version_ = a_.version;
    rendered_ = true;
    const uint64_t frame = m_.Now() / kFrameClocks;
    blinkKey_ = frame / kCursorFrames;
    blinking_ = false;
    if (!a_.VideoEnabled()) return;

    const bool mono = a_.kind == AdapterKind::Mda;
    uint32_t palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = Colour(i);
    const bool blink = a_.BlinkEnabled();
    const bool blinkOn = (frame / kBlinkFrames) % 2 == 0;
    const bool cursorOn = (frame / kCursorFrames) % 2 == 0;
    // Line graphics: in 9-dot characters 0xC0 to 0xDF repeat their eighth dot.
    const bool lineGraphics = mono || (a_.attr[0x10] & 0x04);

    // The cursor.
    const auto& c = a_.crtc;
    const bool egaVga = a_.kind == AdapterKind::Ega || a_.kind == AdapterKind::Vga;
    const int maxScan = c[9] & 0x1F;
    const int cursorStart = c[10] & 0x1F, cursorEnd = c[11] & 0x1F;
    const bool cursorDisabled = egaVga ? (c[10] & 0x20) : ((c[10] >> 5) & 3) == 1;
    const bool cursorShown = !cursorDisabled && cursorStart <= cursorEnd && cursorStart <= maxScan;
    const uint32_t cursorCell = static_cast<uint32_t>((c[14] & 0x3F) << 8 | c[15]) & g.pageMask;
    if (cursorShown) blinking_ = true;
    // The MCGA's cursor registers count CRTC lines, each shown twice.
    const int cursorUnit = a_.kind == AdapterKind::Mcga ? 2 : g.glyphStep;

    // Each character row is decoded once; a scan line whose glyph rows are
    // those of the line above (the half blocks of the picture mode, double
    // scanning) is a copy of it.
    struct CellLook {
        uint8_t ch;
        bool hidden, underline, cursor;
        uint32_t fg, bg;
    };
    CellLook cells[kMaxColumns];
    uint8_t bits[kMaxColumns], previous[kMaxColumns];
    const bool nine = g.dotWidth % 9 == 0;
    const int repeat = g.dotWidth >= 16 ? 2 : 1;
    for (int row = 0; row < g.rows; ++row) {
        const uint32_t rowStart = g.start + static_cast<uint32_t>(row * g.stride);
        for (int col = 0; col < g.columns; ++col) {
            const uint32_t cell = (rowStart + col) & g.pageMask;
            CellLook& look = cells[col];
            look.ch = page[cell * 2];
            const uint8_t at = page[cell * 2 + 1];
            look.hidden = false;
            look.underline = false;
            look.cursor = cursorShown && cell == cursorCell;
            if (mono) {
                MonoColours(at, look.fg, look.bg, look.underline);
                if (blink && (at & 0x80)) {
                    blinking_ = true;
                    look.hidden = !blinkOn;
                    if ((at & 0x77) == 0x70) look.bg = 0xAAAAAA;
                }
            } else {
                int back = at >> 4;
                if (blink) {
                    back &= 7;
                    if (at & 0x80) {
                        blinking_ = true;
                        look.hidden = !blinkOn;
                    }
                }
                look.fg = palette[at & 0x0F];
                look.bg = palette[back];
            }
        }
        for (int inRow = 0; inRow < g.rowLines; ++inRow) {
            const int y = row * g.rowLines + inRow;
            if (y >= g.lines) break;
            uint32_t* line = &out.pixels[static_cast<size_t>(y) * width];
            const int glyphRow = (inRow / g.glyphStep) & 31;
            const bool cursorLine =
                cursorShown && cursorOn && inRow / cursorUnit >= cursorStart && inRow / cursorUnit <= cursorEnd;
            for (int col = 0; col < g.columns; ++col) {
                const CellLook& look = cells[col];
                uint8_t b = look.hidden ? 0 : a_.charGen[look.ch * 32 + glyphRow];
                if (look.underline && glyphRow == maxScan - 1) b = 0xFF;
                if (cursorLine && look.cursor) b = 0xFF;
                bits[col] = b;
            }
            if (inRow > 0 && std::memcmp(bits, previous, static_cast<size_t>(g.columns)) == 0) {
                std::memcpy(line, line - width, sizeof(uint32_t) * width);
                continue;
            }
            std::memcpy(previous, bits, static_cast<size_t>(g.columns));
            uint32_t* dot = line;
            for (int col = 0; col < g.columns; ++col) {
                const CellLook& look = cells[col];
                const uint8_t b = bits[col];
                if (repeat == 1) {
                    for (int d = 0; d < 8; ++d) dot[d] = (b & (0x80 >> d)) ? look.fg : look.bg;
                    dot += 8;
                } else {
                    for (int d = 0; d < 8; ++d) dot[2 * d] = dot[2 * d + 1] = (b & (0x80 >> d)) ? look.fg : look.bg;
                    dot += 16;
                }
                if (nine) {
                    // Line graphics: characters 0xC0 to 0xDF repeat their eighth dot.
                    const bool lineChar = lineGraphics && look.ch >= 0xC0 && look.ch <= 0xDF;
                    const bool ninth = (lineChar && (b & 1)) || (cursorLine && look.cursor) ||
                                       (look.underline && glyphRow == maxScan - 1);
                    for (int k = 0; k < repeat; ++k) *dot++ = ninth ? look.fg : look.bg;
                }
            }
        }
    }
}

bool Renderer::Changed() {
    if (!rendered_ || a_.version != version_) return true;
    if (blinking_ && m_.Now() / kFrameClocks / kCursorFrames != blinkKey_) return true;
    const ScanGeometry g = Geometry();
    const size_t pageBytes = (g.pageMask + 1) * 2;
    if (pageBytes != page_.size()) return true;
    return std::memcmp(m_.Memory(g.segment, 0), page_.data(), pageBytes) != 0;
}

}  // namespace machine
