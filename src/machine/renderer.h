// SPDX-License-Identifier: MIT
// What the monitor shows: the text page turned into pixels from the
// adapter's state, as the adapter would scan it out.  The CRTC gives the
// columns, the displayed rows and the scan lines of each character row; the
// character generator gives the glyph rows; the attribute's foreground and
// background (bit 7 as intensity or as blinking, as the adapter is set) and
// the adapter's palette give the colours.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/adapter.h"
#include "machine/machine.h"

namespace machine {

// The 16 colours of the colour text palette, 0xRRGGBB.
extern const uint32_t kTextPalette[16];
// A 6-bit EGA colour (rgbRGB: secondary red, green, blue, then primary) as 0xRRGGBB.
uint32_t EgaColour(uint8_t value);

// The scan-out geometry the adapter's registers give.
struct ScanGeometry {
    int columns = 80;
    int rows = 25;       // character rows shown (the last may be cut)
    int rowLines = 8;    // monitor lines of one character row
    int glyphStep = 1;   // monitor lines per glyph row (2 when double scanned)
    int dotWidth = 8;    // monitor dots per character (8 or 9, 16 at 40 columns)
    int lines = 200;     // monitor lines shown
    uint32_t start = 0;  // first character, in cells of the page
    int stride = 80;     // cells from one character row to the next
    uint16_t segment = 0xB800;
    uint32_t pageMask = 0x3FFF;  // the adapter's memory wraps here
};

class Renderer : public DisplayView {
public:
    Renderer(Machine& m, Adapter& adapter);

    void Render(Picture& out) override;
    void Sample(int across, int down, uint32_t* out) override;
    bool RenderChanged(Picture& out, int& first, int& last) override;
    bool Changed() override;
    // The program's picture mode: a text mode squeezed to 50 or more rows.
    bool GraphicsActive() const override;

    ScanGeometry Geometry() const;
    // The colour of attribute nibble n (0..15) as the adapter puts it out.
    uint32_t Colour(int n) const;
    // The blink phase at the current emulated time: true while blinking
    // characters are shown.
    bool BlinkOn() const;
    Adapter& adapter() { return a_; }
    // For each monitor line of the last Render or RenderChanged, whether it
    // was scanned again (nonzero): the lines it left alone are as they were.
    const std::vector<uint8_t>& ScannedLines() const { return scanned_; }

private:
    struct Scan;
    struct CellLook;
    Scan BeginScan(uint64_t frame) const;
    CellLook LookOf(const Scan& s, const uint8_t* page, uint32_t cell);
    uint8_t DotsOf(const Scan& s, const CellLook& look, int inRow) const;
    bool NinthOf(const Scan& s, const CellLook& look, uint8_t b, int inRow) const;
    void Remember(const ScanGeometry& g, uint64_t frame);
    void ScanRow(const Scan& s, const uint8_t* page, int row, Picture& out);
    void RenderRows(Picture& out, bool onlyChanged, int& first, int& last);
    bool RowSame(const ScanGeometry& g, const uint8_t* page, const uint8_t* before, int row) const;

    Machine& m_;
    Adapter& a_;
    // What the last Render saw, for Changed.
    std::vector<uint8_t> page_;
    uint64_t version_ = ~0ull;
    bool blinking_ = false;  // the last picture had blinking cells or a cursor
    uint64_t blinkKey_ = 0;  // the blink period of the last picture
    bool rendered_ = false;
    bool sampled_ = false;   // the last picture was a Sample of this grid
    bool keptRows_ = false;  // the last picture was a RenderChanged
    int sampledAcross_ = 0, sampledDown_ = 0;
    std::vector<uint8_t> scanned_;
};

}  // namespace machine
