// SPDX-License-Identifier: MIT
#include "machine/video_bios.h"

#include "machine/bios_data.h"
#include "machine/rom_font.h"

#include <array>
#include <cstring>
#include <string_view>

namespace machine {

// ---- register sets of the text modes ------------------------------------------------------

namespace {

// Indexed by CRTC register number: entry 1 is the columns shown (0x50 = 80), entry 6 the rows
// (0x19 = 25), entry 9 the last scan line of a character row (7, so 8 lines), and entries 10 and
// 11 the cursor's first and last line.
constexpr std::array<uint8_t, 16> kCga80 = {0x71, 0x50, 0x5A, 0x0A, 0x1F, 0x06, 0x19, 0x1C,
                                            0x02, 0x07, 0x06, 0x07, 0x00, 0x00, 0x00, 0x00};
constexpr std::array<uint8_t, 16> kCga40 = {0x38, 0x28, 0x2D, 0x0A, 0x1F, 0x06, 0x19, 0x1C,
                                            0x02, 0x07, 0x06, 0x07, 0x00, 0x00, 0x00, 0x00};
// Entry 9 is 0x0D, so a row has 14 scan lines, which is why SetMode pairs this table with the
// 14-row font.
constexpr std::array<uint8_t, 16> kMda = {0x61, 0x50, 0x52, 0x0F, 0x19, 0x06, 0x19, 0x19,
                                          0x02, 0x0D, 0x0B, 0x0C, 0x00, 0x00, 0x00, 0x00};
// EGA on its colour display, 350 lines.
constexpr std::array<uint8_t, 25> kEga80 = {0x5B, 0x4F, 0x53, 0x37, 0x51, 0x5B, 0x6C, 0x1F, 0x00,
                                            0x0D, 0x0B, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x5E, 0x2B,
                                            0x5D, 0x28, 0x0F, 0x5E, 0x0A, 0xA3, 0xFF};
constexpr std::array<uint8_t, 25> kEga40 = {0x2D, 0x27, 0x2B, 0x2D, 0x28, 0x6D, 0x6C, 0x1F, 0x00,
                                            0x0D, 0x0B, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x5E, 0x2B,
                                            0x5D, 0x14, 0x0F, 0x5E, 0x0A, 0xA3, 0xFF};
// VGA, 400 lines; the 350- and 200-line forms differ in a few registers.
constexpr std::array<uint8_t, 25> kVga80 = {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00,
                                            0x4F, 0x0D, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                            0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};
constexpr std::array<uint8_t, 25> kVga40 = {0x2D, 0x27, 0x28, 0x90, 0x2B, 0xA0, 0xBF, 0x1F, 0x00,
                                            0x4F, 0x0D, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                            0x8F, 0x14, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};
// Attribute registers 0 to 15. Colour 6 is 0x14 rather than 0x06, which gives brown instead of
// dark yellow; the bright colours 8 to 15 start at 0x38.
constexpr std::array<uint8_t, 16> kEgaPalette = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
// CGA mode control of modes 0 to 3: blinking, video on, 40/80 columns, colour burst.
constexpr std::array<uint8_t, 4> kCgaModeControl = {0x2C, 0x28, 0x2D, 0x29};

bool Supports(AdapterKind kind, std::initializer_list<AdapterKind> kinds) {
    for (AdapterKind k : kinds)
        if (k == kind) return true;
    return false;
}

}  // namespace

// The adapter is given a pointer to this object, and Install's handler captures `this` too, so the
// object has to stay at its address for as long as either is in use.
VideoBios::VideoBios(Machine& m, Adapter& adapter) : m_(m), a_(adapter) { a_.bios = this; }

void VideoBios::Install() {
    m_.SetService(0x10, [this](Registers& r) { Int10(r); });
    uint8_t* equipment = m_.Memory(kBiosEquipment);
    // Bits 4-5 give the initial video mode: 0x30 is monochrome, 0x20 is 80-column colour. Both are
    // cleared first and the other bits are kept, so 0x41 becomes 0x61 on a colour adapter.
    equipment[0] = static_cast<uint8_t>((equipment[0] & ~0x30) | (a_.kind == AdapterKind::Mda ? 0x30 : 0x20));
    SetMode(a_.kind == AdapterKind::Mda ? 7 : 3);
}

uint8_t VideoBios::mode() const { return *m_.Memory(kBiosMode); }

// Sets the adapter up from scratch in a fixed order: CRTC and adapter registers, attribute
// controller, font, screen memory, then the BIOS data area. The later steps read what the earlier
// ones left (the attribute setup reads seq[1], the data area copies the cursor lines from the
// CRTC), so the order matters.
void VideoBios::SetMode(uint8_t requested) {
    const bool keepMemory =
        requested & 0x80 && Supports(a_.kind, {AdapterKind::Ega, AdapterKind::Vga, AdapterKind::Mcga});
    // Bit 7 is only the request to keep the screen memory and is not stored: 0x83 sets mode 3
    // without blanking the page. Adapters outside the list above drop the bit and blank the page
    // all the same.
    uint8_t mode = requested & 0x7F;
    // Graphics modes are not modelled: the mode number is kept and the
    // screen is set up as 80-column text.  The MDA knows only mode 7.
    if (a_.kind == AdapterKind::Mda) mode = 7;
    // Modes 0 and 1 are the 40-column ones. Mode 0x13, for example, is wide and is recorded as
    // 0x13.
    const bool wide = a_.kind == AdapterKind::Mda || mode >= 2;
    const uint8_t columns = wide ? 80 : 40;
    // Index into the four entries of kCgaModeControl; anything above 3 is taken as 3, which keeps
    // the lookup in range.
    const uint8_t textMode = mode <= 3 ? mode : 3;

    // The CGA and MDA tables fill only the first 16 registers, and LoadFont writes only `height`
    // of the 32 bytes of each character, so the rest has to be cleared here or it would keep
    // values of the previous mode.
    a_.crtc.fill(0);
    a_.charGen.fill(0);
    int fontHeight = 8;
    switch (a_.kind) {
        case AdapterKind::Mda:
            std::copy(kMda.begin(), kMda.end(), a_.crtc.begin());
            a_.modeControl = 0x29;
            fontHeight = 14;
            break;
        case AdapterKind::Cga:
        case AdapterKind::Tandy:
        case AdapterKind::Mcga: {
            const auto& t = wide ? kCga80 : kCga40;
            std::copy(t.begin(), t.end(), a_.crtc.begin());
            a_.modeControl = kCgaModeControl[textMode];
            a_.colourSelect = 0x30;
            // The palette starts as the identity, each colour number standing for itself.
            if (a_.kind == AdapterKind::Tandy)
                for (int i = 0; i < 16; ++i) a_.gate[0x10 + i] = static_cast<uint8_t>(i);
            if (a_.kind == AdapterKind::Mcga) {
                a_.mcgaBlink = true;
                fontHeight = 16;  // shown over two scan lines per CRTC line
            }
            break;
        }
        case AdapterKind::Pcjr: {
            const auto& t = wide ? kCga80 : kCga40;
            std::copy(t.begin(), t.end(), a_.crtc.begin());
            a_.gate.fill(0);
            a_.gate[0] = wide ? 0x09 : 0x08;  // mode control 1: bandwidth, video on
            a_.gate[1] = 0x0F;                // palette mask
            a_.gate[3] = 0x02;                // mode control 2: blinking
            for (int i = 0; i < 16; ++i) a_.gate[0x10 + i] = static_cast<uint8_t>(i);
            a_.gateExpectsIndex = true;
            break;
        }
        case AdapterKind::Ega: {
            const auto& t = wide ? kEga80 : kEga40;
            std::copy(t.begin(), t.end(), a_.crtc.begin());
            a_.misc = 0xA7;
            // In the clocking mode register (index 1), bit 0 selects 8-dot characters and bit 3
            // halves the dot clock, which 40 columns need. The map mask of 0x03 opens planes 0 and
            // 1, characters and attributes.
            a_.seq = {0x03, static_cast<uint8_t>(wide ? 0x01 : 0x0B), 0x03, 0x00, 0x03, 0, 0, 0};
            fontHeight = 14;
            break;
        }
        case AdapterKind::Vga: {
            const auto& t = wide ? kVga80 : kVga40;
            std::copy(t.begin(), t.end(), a_.crtc.begin());
            uint8_t clocking = wide ? 0x00 : 0x08;  // 9-dot characters at 400 lines
            // The choice was stored by Int10 function 12h, BL = 30h, and takes effect only here,
            // at the next mode set.
            if (scanLineSelect == 0) {              // 200 lines, each shown twice
                // Bit 7 doubles each scan line and the low five bits are 7, so a row is 8 lines
                // shown twice: 25 x 8 x 2 = 400 lines on the screen, and the vertical timing of
                // the 400-line table can stay.
                a_.crtc[9] = 0xC7;
                a_.crtc[10] = 0x06;
                a_.crtc[11] = 0x07;
                a_.misc = 0x63;
                clocking |= 0x01;
                fontHeight = 8;
            } else if (scanLineSelect == 1) {  // 350 lines
                // The low five bits are 13, for 14-line rows. The display end becomes 0x15D (0x5D
                // plus bit 8 from register 7), that is 349, so 350 lines or 25 rows of 14.
                a_.crtc[9] = 0x4D;
                a_.crtc[10] = 0x0B;
                a_.crtc[11] = 0x0C;
                a_.crtc[0x10] = 0x83;
                a_.crtc[0x11] = 0x85;
                a_.crtc[0x12] = 0x5D;
                a_.crtc[0x15] = 0x63;
                a_.crtc[0x16] = 0xBA;
                a_.misc = 0xA3;
                clocking |= 0x01;
                fontHeight = 14;
            } else {
                a_.misc = 0x67;
                fontHeight = 16;
            }
            a_.seq = {0x03, clocking, 0x03, 0x00, 0x02, 0, 0, 0};
            break;
        }
    }
    if (a_.kind == AdapterKind::Ega || a_.kind == AdapterKind::Vga) {
        a_.attr.fill(0);
        std::copy(kEgaPalette.begin(), kEgaPalette.end(), a_.attr.begin());
        a_.attr[0x10] = a_.kind == AdapterKind::Vga ? 0x0C : 0x08;  // text, blinking (VGA: line graphics)
        a_.attr[0x12] = 0x0F;
        // With 9-dot characters a panning value of 8 means no shift; with 8-dot characters it is
        // 0. The test reads seq[1], so it must come after the switch has set it.
        a_.attr[0x13] = a_.kind == AdapterKind::Vga && (a_.seq[1] & 1) == 0 ? 0x08 : 0x00;
        // Bit 5 of the attribute index connects the palette to the display; with it clear the
        // screen is blank.
        a_.attrIndex = 0x20;
        a_.attrExpectsIndex = true;
        // Register 6 (0x0E) maps the memory as 32 KiB at B800 with odd/even addressing, which
        // agrees with the segment and size blanked below.
        a_.graphics = {0, 0, 0, 0, 0, 0x10, 0x0E, 0, 0xFF};
    }
    // Loads the glyphs without `activate`, because the CRTC values set above already carry the row
    // height and cursor lines; activating would replace the cursor lines, for example 11-12 by
    // 12-13 on the EGA.
    LoadFont(fontHeight, false);

    // The text page: blanks in light grey on black.
    const uint16_t segment = a_.kind == AdapterKind::Mda ? 0xB000 : 0xB800;
    // Pages of 0x1000 bytes hold 80 x 25 cells of two bytes (4,000 bytes): one page on the MDA,
    // eight on the EGA, VGA and MCGA, four on the others.
    const uint32_t bytes = a_.kind == AdapterKind::Mda                                                  ? 0x1000
                           : Supports(a_.kind, {AdapterKind::Ega, AdapterKind::Vga, AdapterKind::Mcga}) ? 0x8000
                                                                                                        : 0x4000;
    if (!keepMemory) {
        uint8_t* page = m_.Memory(segment, 0);
        for (uint32_t i = 0; i < bytes; i += 2) {
            page[i] = 0x20;
            page[i + 1] = 0x07;
        }
    }

    // Points at address 0, not at the start of the BIOS data area: the kBios constants are full
    // addresses, which other methods hand straight to Memory().
    uint8_t* bda = m_.Memory(0);
    bda[kBiosMode] = mode;
    bda[kBiosColumns] = columns;
    bda[kBiosColumns + 1] = 0;
    // A page of cells rounded up to a power of two: 4,000 bytes to 0x1000, 2,000 bytes to 0x0800.
    const uint16_t pageSize = columns == 80 ? 0x1000 : 0x0800;
    bda[kBiosPageSize] = static_cast<uint8_t>(pageSize);
    bda[kBiosPageSize + 1] = static_cast<uint8_t>(pageSize >> 8);
    bda[kBiosPageStart] = bda[kBiosPageStart + 1] = 0;
    // Eight pages of two bytes each, column first, then row.
    std::memset(bda + kBiosCursorPos, 0, 16);
    // The low byte is the cursor's last line and the high byte its first. Reading them back from
    // the CRTC picks up the 200- and 350-line changes made above.
    bda[kBiosCursorType] = a_.crtc[11];
    bda[kBiosCursorType + 1] = a_.crtc[10];
    bda[kBiosActivePage] = 0;
    const uint16_t crtcBase = a_.kind == AdapterKind::Mda ? 0x3B4 : 0x3D4;
    bda[kBiosCrtcBase] = static_cast<uint8_t>(crtcBase);
    bda[kBiosCrtcBase + 1] = static_cast<uint8_t>(crtcBase >> 8);
    bda[kBiosModeReg] = a_.modeControl;
    bda[kBiosPaletteReg] = a_.colourSelect;
    // Stored as rows less one, as LoadFont does too.
    bda[kBiosRows] = 24;
    bda[kBiosCharHeight] = static_cast<uint8_t>(fontHeight);
    bda[kBiosCharHeight + 1] = 0;
    if (a_.kind == AdapterKind::Ega || a_.kind == AdapterKind::Vga) {
        // Bits 5-6 hold 3, the same memory size code that function 12h, BL = 10h, returns in BL;
        // the switches below match its CL. Change them together.
        bda[kBiosEgaInfo] = 0x60;      // 256 KiB
        bda[kBiosEgaSwitches] = 0x09;  // enhanced colour display
    }
    a_.Touch();
}

// Copies the ROM set into the character generator, 32 bytes to a character; rows from `height` up
// keep what they held. With `activate` the CRTC and the data area are also refitted to the new
// height, which changes the number of text rows while the screen memory stays as it is.
void VideoBios::LoadFont(int height, bool activate) {
    for (int c = 0; c < 256; ++c)
        for (int r = 0; r < height; ++r) a_.charGen[c * 32 + r] = RomGlyphRow(height, static_cast<uint8_t>(c), r);
    if (activate) {
        uint8_t* bda = m_.Memory(0);
        if (a_.kind == AdapterKind::Mcga) {
            // One CRTC line covers two scan lines here, so 16 rows give 7, meaning 8 CRTC lines.
            a_.crtc[9] = static_cast<uint8_t>(height / 2 - 1);
        } else {
            // Only the low five bits are the row height; the top three, the line doubling bit
            // among them, must survive.
            a_.crtc[9] = static_cast<uint8_t>((a_.crtc[9] & 0xE0) | (height - 1));
            // The last displayed line is a 10-bit number: the low eight bits in register 0x12, bit
            // 8 in bit 1 of register 7, bit 9 in its bit 6. On a 400-line VGA screen that is 0x18F
            // + 1 = 400, so an 8-line font gives 50 rows and stores 49. On the EGA 350 / 8 drops
            // the partial row: 43 rows, stored as 42.
            const int lines = (a_.crtc[0x12] | ((a_.crtc[7] & 0x02) << 7) | ((a_.crtc[7] & 0x40) << 3)) + 1;
            const int rowLines = height * ((a_.crtc[9] & 0x80) ? 2 : 1);
            bda[kBiosRows] = static_cast<uint8_t>(lines / rowLines - 1);
        }
        a_.crtc[10] = static_cast<uint8_t>(height - 2);
        a_.crtc[11] = static_cast<uint8_t>(height - 1);
        bda[kBiosCharHeight] = static_cast<uint8_t>(height);
    }
    a_.Touch();
}

// Int10 passes BL and BH on unchecked, so the range tests here keep the write inside the register
// arrays; a register out of range is ignored. On the PCjr and Tandy the palette starts at gate
// index 0x10, so register 5 with value 0x1C puts 0x0C in gate[0x15].
void VideoBios::SetPalette(uint8_t reg, uint8_t value) {
    switch (a_.kind) {
        case AdapterKind::Ega:
        case AdapterKind::Vga:
            if (reg <= 0x14) a_.attr[reg] = value;
            break;
        case AdapterKind::Pcjr:
        case AdapterKind::Tandy:
            if (reg <= 0x0F) a_.gate[0x10 + reg] = value & 0x0F;
            break;
        default: return;  // the MCGA's BIOS takes only its own default here
    }
    a_.Touch();
}

// Chooses what attribute bit 7 does: blink the character, or brighten its background. Each adapter
// keeps the switch in a different place, and the neighbouring bits are preserved. The CGA and MDA
// are left alone.
void VideoBios::SetBlink(bool blink) {
    switch (a_.kind) {
        case AdapterKind::Ega:
        case AdapterKind::Vga:
            a_.attr[0x10] = static_cast<uint8_t>(blink ? a_.attr[0x10] | 0x08 : a_.attr[0x10] & ~0x08);
            break;
        case AdapterKind::Pcjr:
            a_.gate[3] = static_cast<uint8_t>(blink ? a_.gate[3] | 0x02 : a_.gate[3] & ~0x02);
            break;
        case AdapterKind::Tandy:
            // The data area holds a copy of this register, written by SetMode, so it is updated
            // together with the register.
            a_.modeControl = static_cast<uint8_t>(blink ? a_.modeControl | 0x20 : a_.modeControl & ~0x20);
            *m_.Memory(kBiosModeReg) = a_.modeControl;
            break;
        case AdapterKind::Mcga: a_.mcgaBlink = blink; break;
        default: return;
    }
    a_.Touch();
}

// Records the position for function 03h to read back and moves the hardware cursor. The CRTC
// address counts cells, not bytes: row 12, column 40 of 80 is 1,000 = 0x03E8, high byte in
// register 14. Nothing is clamped, so row 25 puts the cursor below a 25-row screen, out of sight.
void VideoBios::SetCursorPosition(uint8_t row, uint8_t column) {
    uint8_t* bda = m_.Memory(0);
    bda[kBiosCursorPos] = column;
    bda[kBiosCursorPos + 1] = row;
    const uint16_t at = static_cast<uint16_t>(row * bda[kBiosColumns] + column);
    a_.crtc[14] = static_cast<uint8_t>(at >> 8);
    a_.crtc[15] = static_cast<uint8_t>(at);
    a_.Touch();
}

// Dispatches on AH. A call that the adapter does not support returns with the registers unchanged,
// and programs rely on that to tell adapters apart, so a refused call must not touch AL.
void VideoBios::Int10(Registers& r) {
    const AdapterKind k = a_.kind;
    const bool egaVga = Supports(k, {AdapterKind::Ega, AdapterKind::Vga});
    const bool vgaClass = Supports(k, {AdapterKind::Vga, AdapterKind::Mcga});
    switch (r.ah()) {
        case 0x00: SetMode(r.al()); return;
        case 0x01:  // cursor shape
            a_.crtc[10] = r.ch();
            a_.crtc[11] = r.cl();
            *m_.Memory(kBiosCursorType) = r.cl();
            *m_.Memory(kBiosCursorType + 1) = r.ch();
            a_.Touch();
            return;
        case 0x02: SetCursorPosition(r.dh(), r.dl()); return;
        // Answers from the data area, not from the CRTC, so it reports what functions 01h and 02h
        // or the last mode set stored there.
        case 0x03:
            r.SetDl(*m_.Memory(kBiosCursorPos));
            r.SetDh(*m_.Memory(kBiosCursorPos + 1));
            r.SetCl(*m_.Memory(kBiosCursorType));
            r.SetCh(*m_.Memory(kBiosCursorType + 1));
            return;
        case 0x0F:
            r.SetAl(*m_.Memory(kBiosMode));
            r.SetAh(*m_.Memory(kBiosColumns));
            r.SetBh(*m_.Memory(kBiosActivePage));
            return;
        case 0x10:
            // The CGA and MDA have no palette registers and refuse the whole function.
            if (!Supports(
                    k, {AdapterKind::Pcjr, AdapterKind::Tandy, AdapterKind::Ega, AdapterKind::Vga, AdapterKind::Mcga}))
                return;
            if (r.al() == 0x00) {
                SetPalette(r.bl(), r.bh());
            } else if (r.al() == 0x01 && egaVga) {
                a_.attr[0x11] = r.bh();
                a_.Touch();
            } else if (r.al() == 0x02 && egaVga) {
                // ES:DX points at 17 bytes: the 16 palette registers, then the overscan (border)
                // colour for register 0x11.
                const uint8_t* table = m_.Memory(r.es, r.dx);
                for (int i = 0; i < 16; ++i) a_.attr[i] = table[i];
                a_.attr[0x11] = table[16];
                a_.Touch();
            } else if (r.al() == 0x03) {
                SetBlink(r.bl() != 0);
            }
            return;
        case 0x11:
            if (!Supports(k, {AdapterKind::Ega, AdapterKind::Vga, AdapterKind::Mcga})) return;
            // 01h, 02h and 04h replace only the glyphs; 11h, 12h and 14h also refit the row
            // height. The 16-row set is refused on the EGA.
            switch (r.al()) {
                case 0x01: LoadFont(14, false); return;
                case 0x02: LoadFont(8, false); return;
                case 0x04:
                    if (vgaClass) LoadFont(16, false);
                    return;
                case 0x11: LoadFont(14, true); return;
                case 0x12: LoadFont(8, true); return;
                case 0x14:
                    if (vgaClass) LoadFont(16, true);
                    return;
                default: return;
            }
        case 0x12:
            if (r.bl() == 0x10 && egaVga) {
                r.SetBh(0x00);  // colour
                r.SetBl(0x03);  // 256 KiB
                r.SetCh(0x00);
                r.SetCl(0x09);  // switches: enhanced colour display
            } else if (r.bl() == 0x30 && k == AdapterKind::Vga) {
                // AL is the line count code: 0 for 200, 1 for 350, 2 for 400. It has to be saved
                // before AL is overwritten with 12h, the sign of success; a larger code leaves AL
                // as it came.
                if (r.al() <= 2) {
                    scanLineSelect = r.al();
                    r.SetAl(0x12);
                }
            } else if (r.bl() == 0x32 && vgaClass) {
                // Only acknowledges the call; no adapter state changes.
                r.SetAl(0x12);
            }
            return;
        case 0x1A:
            if (!vgaClass || r.al() > 1) return;
            // Subfunction 00h reports the active display in BL and no second one in BH.
            // Subfunction 01h, which would set them, is acknowledged in AL but stores nothing.
            if (r.al() == 0x00) {
                r.SetBl(k == AdapterKind::Mcga ? 0x0C : 0x08);  // analogue colour display
                r.SetBh(0x00);
            }
            r.SetAl(0x1A);
            return;
        default: return;
    }
}

}  // namespace machine
