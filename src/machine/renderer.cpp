// SPDX-License-Identifier: MIT
#include "machine/renderer.h"

#include <algorithm>
#include <cstring>

namespace machine {

// Turns the adapter's text page into pixels, either as a whole picture or as a grid of sample
// points. Both ways read the registers once into a Scan, decode each cell into a CellLook, and
// then ask for its dots line by line. They share one record of the page, adapter version and blink
// phase last drawn, which lets them skip unchanged character rows; a call of one kind therefore
// makes the other start afresh. Changed tests the same record without drawing.
const uint32_t kTextPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Bits 0 to 2 give blue, green and red two thirds of full strength, and bits 3 to 5 add the last
// third. For example 0x14 is primary red with secondary green, 0xAA5500, the brown of the text
// palette.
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
constexpr uint64_t kCursorFrames = 8;  // the cursor blinks every 8 frames,
constexpr uint64_t kBlinkFrames = 16;  // blinking characters every 16

// The MDA's attributes: foreground, background and underline.
void MonoColours(uint8_t at, uint32_t& fg, uint32_t& bg, bool& underline) {
    const uint32_t normal = 0xAAAAAA, bright = 0xFFFFFF;
    underline = (at & 0x07) == 0x01;
    // The mask leaves out the intensity and blink bits, so 0x70, 0x78, 0xF0 and 0xF8 are all
    // reverse video; in the same way 0x00, 0x08, 0x80 and 0x88 are all invisible below.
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

// What a picture's cells look like at one time: the palette, the blink and
// cursor phases, the cursor.
struct Renderer::Scan {
    ScanGeometry g;
    bool mono, blink, blinkOn, cursorOn, lineGraphics, cursorShown;
    uint32_t palette[16];
    // The cursor's start and end are in register units; cursorUnit is how many picture lines make
    // one of them.
    int maxScan, cursorStart, cursorEnd, cursorUnit;
    uint32_t cursorCell;
    bool nine;
    int repeat;
};

// What holds for a cell on all its lines, so it is decoded once per character row. `cursor` says
// only that the cursor stands here; whether it is lit on a given line is left to DotsOf and
// NinthOf.
struct Renderer::CellLook {
    uint8_t ch;
    bool hidden, underline, cursor;
    uint32_t fg, bg;
};

Renderer::Scan Renderer::BeginScan(uint64_t frame) const {
    Scan s;
    s.g = Geometry();
    s.mono = a_.kind == AdapterKind::Mda;
    for (int i = 0; i < 16; ++i) s.palette[i] = Colour(i);
    s.blink = a_.BlinkEnabled();
    // Both phases follow from the frame number alone: at frame 20, 20 / 16 = 1 hides blinking
    // characters while 20 / 8 = 2 shows the cursor.
    s.blinkOn = (frame / kBlinkFrames) % 2 == 0;
    s.cursorOn = (frame / kCursorFrames) % 2 == 0;
    // Line graphics: in 9-dot characters 0xC0 to 0xDF repeat their eighth dot.
    s.lineGraphics = s.mono || (a_.attr[0x10] & 0x04);
    const auto& c = a_.crtc;
    const bool egaVga = a_.kind == AdapterKind::Ega || a_.kind == AdapterKind::Vga;
    s.maxScan = c[9] & 0x1F;
    s.cursorStart = c[10] & 0x1F;
    s.cursorEnd = c[11] & 0x1F;
    // For the EGA and VGA bit 5 alone turns the cursor off. For the others bits 5 and 6 are one
    // field and only the value 1 does, so 0x60 still shows it.
    const bool cursorDisabled = egaVga ? (c[10] & 0x20) : ((c[10] >> 5) & 3) == 1;
    s.cursorShown = !cursorDisabled && s.cursorStart <= s.cursorEnd && s.cursorStart <= s.maxScan;
    // Masked like the cell numbers passed to LookOf, so the two compare equal after the page
    // wraps.
    s.cursorCell = static_cast<uint32_t>((c[14] & 0x3F) << 8 | c[15]) & s.g.pageMask;
    // The MCGA's cursor registers count CRTC lines, each shown twice.
    s.cursorUnit = a_.kind == AdapterKind::Mcga ? 2 : s.g.glyphStep;
    // Cells are 8, 9, 16 or 18 dots wide. A width of 18 gives a ninth dot and repeat 2, a width of
    // 16 gives repeat 2 without one.
    s.nine = s.g.dotWidth % 9 == 0;
    s.repeat = s.g.dotWidth >= 16 ? 2 : 1;
    return s;
}

// The look of one cell; notes in blinking_ that the picture blinks.
Renderer::CellLook Renderer::LookOf(const Scan& s, const uint8_t* page, uint32_t cell) {
    CellLook look;
    look.ch = page[cell * 2];
    const uint8_t at = page[cell * 2 + 1];
    look.hidden = false;
    look.underline = false;
    look.cursor = s.cursorShown && cell == s.cursorCell;
    if (s.mono) {
        MonoColours(at, look.fg, look.bg, look.underline);
        if (s.blink && (at & 0x80)) {
            blinking_ = true;
            look.hidden = !s.blinkOn;
            // With blinking enabled bit 7 no longer means a bright background, so the one
            // MonoColours chose for it is put back to normal.
            if ((at & 0x77) == 0x70) look.bg = 0xAAAAAA;
        }
    } else {
        int back = at >> 4;
        if (s.blink) {
            // Bit 7 is spent on blinking, which leaves eight backgrounds: attribute 0x9F has
            // background 1 here, and 9 when blinking is disabled.
            back &= 7;
            if (at & 0x80) {
                blinking_ = true;
                look.hidden = !s.blinkOn;
            }
        }
        look.fg = s.palette[at & 0x0F];
        look.bg = s.palette[back];
    }
    return look;
}

// The glyph row's dots of a cell at line `inRow` of its character row, as
// the character generator, the underline and the cursor make them.
uint8_t Renderer::DotsOf(const Scan& s, const CellLook& look, int inRow) const {
    // Each glyph has 32 bytes in charGen; the mask keeps a taller row from running into the next
    // character.
    const int glyphRow = (inRow / s.g.glyphStep) & 31;
    const bool cursorLine =
        s.cursorShown && s.cursorOn && inRow / s.cursorUnit >= s.cursorStart && inRow / s.cursorUnit <= s.cursorEnd;
    // Hiding comes first, so it blanks the glyph alone: an underline or a lit cursor still fills
    // its row. With a maxScan of 13 the underline is glyph row 12, one above the last.
    uint8_t b = look.hidden ? 0 : a_.charGen[look.ch * 32 + glyphRow];
    if (look.underline && glyphRow == s.maxScan - 1) b = 0xFF;
    if (cursorLine && look.cursor) b = 0xFF;
    return b;
}

// The ninth dot of a 9-dot character.
bool Renderer::NinthOf(const Scan& s, const CellLook& look, uint8_t b, int inRow) const {
    const int glyphRow = (inRow / s.g.glyphStep) & 31;
    const bool cursorLine =
        s.cursorShown && s.cursorOn && inRow / s.cursorUnit >= s.cursorStart && inRow / s.cursorUnit <= s.cursorEnd;
    // Line graphics: characters 0xC0 to 0xDF repeat their eighth dot.
    const bool lineChar = s.lineGraphics && look.ch >= 0xC0 && look.ch <= 0xDF;
    // The cursor and the underline run through the ninth dot and so join those of the next cell.
    // Characters outside the line graphics leave it in the background colour, as the gap between
    // letters.
    return (lineChar && (b & 1)) || (cursorLine && look.cursor) || (look.underline && glyphRow == s.maxScan - 1);
}

// Overwrites page_ and clears blinking_, so a caller that needs the old values must take them
// first. Drawing then sets blinking_ again as it meets blinking cells.
void Renderer::Remember(const ScanGeometry& g, uint64_t frame) {
    const uint8_t* page = m_.Memory(g.segment, 0);
    const size_t pageBytes = (g.pageMask + 1) * 2;
    page_.assign(page, page + pageBytes);
    version_ = a_.version;
    rendered_ = true;
    // The cursor's phase is enough as a key: 16 is a multiple of 8, so the characters' phase
    // cannot change without it.
    blinkKey_ = frame / kCursorFrames;
    blinking_ = false;
}

void Renderer::Sample(int across, int down, uint32_t* out) {
    const uint64_t frame = m_.Now() / kFrameClocks;
    const Scan s = BeginScan(frame);
    const ScanGeometry& g = s.g;
    const int width = g.columns * g.dotWidth;
    // A page unchanged since the last Sample of the same grid, adapter
    // state and blink phase leaves its character rows' points as they are.
    const uint8_t* page = m_.Memory(g.segment, 0);
    const size_t pageBytes = (g.pageMask + 1) * 2;
    // The blink phase matters only to a picture that blinks.
    const bool same = sampled_ && a_.version == version_ && (!blinking_ || frame / kCursorFrames == blinkKey_) &&
                      page_.size() == pageBytes && across == sampledAcross_ && down == sampledDown_;
    std::vector<uint8_t> before;
    if (same) before.swap(page_);
    const bool wasBlinking = blinking_;
    Remember(g, frame);
    keptRows_ = false;
    sampled_ = true;
    sampledAcross_ = across;
    sampledDown_ = down;
    if (!a_.VideoEnabled()) {
        std::fill(out, out + static_cast<size_t>(across) * down, 0u);
        return;
    }
    if (s.cursorShown) blinking_ = true;
    int lastRow = -1;
    bool rowChanged = false;
    // The cells of the row that changed since the last Sample, and their looks.
    bool changed[kMaxColumns];
    CellLook looks[kMaxColumns];
    for (int j = 0; j < down; ++j) {
        const int y = (2 * j + 1) * g.lines / (2 * down);
        const int row = y / g.rowLines, inRow = y % g.rowLines;
        if (row != lastRow) {
            lastRow = row;
            rowChanged = false;
            const uint32_t rowStart = g.start + static_cast<uint32_t>(row * g.stride);
            const uint32_t first = rowStart & g.pageMask;
            // A row that does not wrap round the page is compared at once.
            if (same && first + static_cast<uint32_t>(g.columns) <= g.pageMask + 1 &&
                std::memcmp(page + first * 2, before.data() + first * 2, static_cast<size_t>(g.columns) * 2) == 0)
                continue;
            for (int col = 0; col < g.columns; ++col) {
                const uint32_t cell = (rowStart + col) & g.pageMask;
                changed[col] =
                    !same || page[cell * 2] != before[cell * 2] || page[cell * 2 + 1] != before[cell * 2 + 1];
                if (!changed[col]) continue;
                rowChanged = true;
                looks[col] = LookOf(s, page, cell);
            }
        }
        if (!rowChanged) continue;
        uint32_t* to = out + static_cast<size_t>(j) * across;
        int lastCol = -1;
        uint8_t b = 0;
        bool ninth = false;
        for (int i = 0; i < across; ++i) {
            const int x = (2 * i + 1) * width / (2 * across);
            const int col = x / g.dotWidth;
            if (!changed[col]) continue;  // its points are as they were
            const int bit = x % g.dotWidth / s.repeat;
            const CellLook& look = looks[col];
            if (col != lastCol) {  // the points of one cell share its dots
                lastCol = col;
                b = DotsOf(s, look, inRow);
                ninth = s.nine && NinthOf(s, look, b, inRow);
            }
            const bool on = bit < 8 ? (b & (0x80 >> bit)) != 0 : ninth;
            to[i] = on ? look.fg : look.bg;
        }
    }
    // A row left as it was still blinks as it did.
    if (same && wasBlinking) blinking_ = true;
}

ScanGeometry Renderer::Geometry() const {
    ScanGeometry g;
    const auto& c = a_.crtc;
    if (a_.kind == AdapterKind::Ega || a_.kind == AdapterKind::Vga) {
        const bool vga = a_.kind == AdapterKind::Vga;
        // Bit 7 of register 9 shows each glyph row twice: 0x87 gives 8 glyph rows and 16 lines to
        // a character row.
        g.glyphStep = vga && (c[9] & 0x80) ? 2 : 1;
        g.rowLines = ((c[9] & 0x1F) + 1) * g.glyphStep;
        // The last line's number is split over registers: 0x12 has the low eight bits, register 7
        // bit 1 is bit 8 and, on the VGA, bit 6 is bit 9. With 0x8F and 0x1F that is 0x18F, so 400
        // lines.
        g.lines = (c[0x12] | (c[7] & 0x02) << 7 | (vga ? (c[7] & 0x40) << 3 : 0)) + 1;
        g.columns = c[1] + 1;
        // The offset register counts cells in pairs: 40 gives a stride of 80.
        g.stride = c[0x13] * 2;
        g.start = static_cast<uint32_t>(c[12] << 8 | c[13]);
        g.dotWidth = (a_.seq[1] & 0x01) ? 8 : 9;
        if (a_.seq[1] & 0x08) g.dotWidth *= 2;  // half dot clock: 40 columns
        g.pageMask = 0x3FFF;
    } else {
        const int charHeight = (c[9] & 0x1F) + 1;
        // Rows beyond the vertical total in register 4 are never scanned, so it bounds the
        // displayed rows in register 6.
        const int rows = std::min<int>(c[6], c[4] + 1);
        // The MCGA scans each CRTC line twice and shows its 16-row glyphs whole.
        g.rowLines = charHeight * (a_.kind == AdapterKind::Mcga ? 2 : 1);
        g.lines = rows * g.rowLines;
        g.columns = c[1];
        g.stride = c[1];
        g.start = static_cast<uint32_t>((c[12] & 0x3F) << 8 | c[13]);
        bool wide = a_.modeControl & 0x01;
        if (a_.kind == AdapterKind::Pcjr) wide = a_.gate[0] & 0x01;
        // Narrow modes double their dots, so 40 columns of 16 are as wide as 80 of 8.
        g.dotWidth = a_.kind == AdapterKind::Mda ? 9 : wide ? 8 : 16;
        g.segment = a_.kind == AdapterKind::Mda ? 0xB000 : 0xB800;
        // The masks count cells of two bytes: 0x07FF is a page of 4 KB, 0x1FFF one of 16 KB and
        // 0x3FFF one of 32 KB.
        g.pageMask = a_.kind == AdapterKind::Mda ? 0x07FF : a_.kind == AdapterKind::Mcga ? 0x3FFF : 0x1FFF;
    }
    // Registers can hold odd values. The upper limit keeps the column loops inside the arrays of
    // kMaxColumns cells, and a rowLines of at least 1 keeps the divisions by it defined.
    g.columns = std::clamp(g.columns, 1, kMaxColumns);
    g.lines = std::clamp(g.lines, 1, kMaxLines);
    g.rowLines = std::max(g.rowLines, 1);
    // Rounded up, so a partly visible last row counts: 200 lines in rows of 14 make 15 rows, the
    // last with 4 lines.
    g.rows = (g.lines + g.rowLines - 1) / g.rowLines;
    return g;
}

uint32_t Renderer::Colour(int n) const {
    n &= 0x0F;
    switch (a_.kind) {
        case AdapterKind::Ega:
        case AdapterKind::Vga: return EgaColour(a_.attr[n] & 0x3F);
        // The PCjr masks the colour number before the palette lookup: with a mask of 7, colour 12
        // uses entry 4.
        case AdapterKind::Pcjr: return kTextPalette[a_.gate[0x10 + (n & a_.gate[1] & 0x0F)] & 0x0F];
        case AdapterKind::Tandy: return kTextPalette[a_.gate[0x10 + n] & 0x0F];
        default: return kTextPalette[n];
    }
}

bool Renderer::BlinkOn() const { return (m_.Now() / kFrameClocks / kBlinkFrames) % 2 == 0; }

// Many short rows are the mark of a picture made of text cells: 200 lines in rows of 2 give 100
// rows, while 400 lines in rows of 16 give only 25.
bool Renderer::GraphicsActive() const { return a_.kind != AdapterKind::Mda && Geometry().rows >= 50; }

// Scans character row `row` out into its lines of `out`.  Each row is
// decoded once; a scan line whose glyph rows are those of the line above
// (the half blocks of the picture mode, double scanning) is a copy of it.
void Renderer::ScanRow(const Scan& s, const uint8_t* page, int row, Picture& out) {
    const ScanGeometry& g = s.g;
    const int width = out.width;
    CellLook cells[kMaxColumns];
    uint8_t bits[kMaxColumns], previous[kMaxColumns];
    const uint32_t rowStart = g.start + static_cast<uint32_t>(row * g.stride);
    for (int col = 0; col < g.columns; ++col) cells[col] = LookOf(s, page, (rowStart + col) & g.pageMask);
    for (int inRow = 0; inRow < g.rowLines; ++inRow) {
        const int y = row * g.rowLines + inRow;
        if (y >= g.lines) break;
        uint32_t* line = &out.pixels[static_cast<size_t>(y) * width];
        for (int col = 0; col < g.columns; ++col) bits[col] = DotsOf(s, cells[col], inRow);
        // On a row's first line `previous` is not filled yet, and the line above belongs to
        // another row.
        if (inRow > 0 && std::memcmp(bits, previous, static_cast<size_t>(g.columns)) == 0) {
            std::memcpy(line, line - width, sizeof(uint32_t) * width);
            continue;
        }
        std::memcpy(previous, bits, static_cast<size_t>(g.columns));
        uint32_t* dot = line;
        for (int col = 0; col < g.columns; ++col) {
            const CellLook& look = cells[col];
            const uint8_t b = bits[col];
            if (s.repeat == 1) {
                for (int d = 0; d < 8; ++d) dot[d] = (b & (0x80 >> d)) ? look.fg : look.bg;
                dot += 8;
            } else {
                for (int d = 0; d < 8; ++d) dot[2 * d] = dot[2 * d + 1] = (b & (0x80 >> d)) ? look.fg : look.bg;
                dot += 16;
            }
            if (s.nine) {
                const bool ninth = NinthOf(s, look, b, inRow);
                for (int k = 0; k < s.repeat; ++k) *dot++ = ninth ? look.fg : look.bg;
            }
        }
    }
}

// Leaves keptRows_ false, so the next RenderChanged scans the whole picture again.
void Renderer::Render(Picture& out) {
    int first, last;
    RenderRows(out, false, first, last);
}

// Gives the range of lines drawn, both ends included, and returns false when there are none. `out`
// must be the picture of the last call, unaltered, because skipped rows keep their pixels.
bool Renderer::RenderChanged(Picture& out, int& first, int& last) {
    RenderRows(out, true, first, last);
    return first <= last;
}

void Renderer::RenderRows(Picture& out, bool onlyChanged, int& first, int& last) {
    const uint64_t frame = m_.Now() / kFrameClocks;
    const Scan s = BeginScan(frame);
    const ScanGeometry& g = s.g;
    const int width = g.columns * g.dotWidth;
    const uint8_t* page = m_.Memory(g.segment, 0);
    const size_t pageBytes = (g.pageMask + 1) * 2;
    // The picture in `out` is the last one this made and only some of its
    // character rows have changed: those are scanned again.
    const bool same = onlyChanged && keptRows_ && out.width == width && out.height == g.lines &&
                      a_.version == version_ && (!blinking_ || frame / kCursorFrames == blinkKey_) &&
                      page_.size() == pageBytes;
    std::vector<uint8_t> before;
    if (same) before.swap(page_);
    const bool wasBlinking = blinking_;
    out.width = width;
    out.height = g.lines;
    const size_t dots = static_cast<size_t>(width) * g.lines;
    if (out.pixels.size() != dots) out.pixels.assign(dots, 0);
    Remember(g, frame);
    sampled_ = false;
    keptRows_ = onlyChanged;
    first = 0;
    last = g.lines - 1;
    if (!a_.VideoEnabled()) {
        std::fill(out.pixels.begin(), out.pixels.end(), 0u);
        scanned_.assign(static_cast<size_t>(g.lines), 1);
        return;
    }
    if (s.cursorShown) blinking_ = true;
    if (same) {
        first = g.lines;
        last = -1;
    }
    scanned_.assign(static_cast<size_t>(g.lines), same ? 0 : 1);
    for (int row = 0; row < g.rows; ++row) {
        if (same && RowSame(g, page, before.data(), row)) continue;
        ScanRow(s, page, row, out);
        if (same)
            std::fill(scanned_.begin() + std::min(g.lines, row * g.rowLines),
                      scanned_.begin() + std::min(g.lines, (row + 1) * g.rowLines), 1);
        first = std::min(first, row * g.rowLines);
        last = std::max(last, std::min(g.lines, (row + 1) * g.rowLines) - 1);
    }
    // A row left as it was still blinks as it did.
    if (same && wasBlinking) blinking_ = true;
}

bool Renderer::RowSame(const ScanGeometry& g, const uint8_t* page, const uint8_t* before, int row) const {
    const uint32_t rowStart = g.start + static_cast<uint32_t>(row * g.stride);
    const uint32_t first = rowStart & g.pageMask;
    if (first + static_cast<uint32_t>(g.columns) <= g.pageMask + 1)
        return std::memcmp(page + first * 2, before + first * 2, static_cast<size_t>(g.columns) * 2) == 0;
    for (int col = 0; col < g.columns; ++col) {
        const uint32_t cell = (rowStart + col) & g.pageMask;
        if (page[cell * 2] != before[cell * 2] || page[cell * 2 + 1] != before[cell * 2 + 1]) return false;
    }
    return true;
}

bool Renderer::Changed() {
    if (!rendered_ || a_.version != version_) return true;
    // The phase counts only if the last picture had something that blinks; a still one is not
    // drawn again for it.
    if (blinking_ && m_.Now() / kFrameClocks / kCursorFrames != blinkKey_) return true;
    const ScanGeometry g = Geometry();
    const size_t pageBytes = (g.pageMask + 1) * 2;
    // Must come before the comparison, which would otherwise read past the end of the shorter
    // page.
    if (pageBytes != page_.size()) return true;
    // Compares the whole page, so a write outside the visible rows also returns true, even though
    // RenderChanged may then find no row to draw.
    return std::memcmp(m_.Memory(g.segment, 0), page_.data(), pageBytes) != 0;
}

}  // namespace machine
