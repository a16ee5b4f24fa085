// SPDX-License-Identifier: MIT
// The video BIOS of the virtual PC (interrupt 10h), the system BIOS's
// configuration call (interrupt 15h, function C0h), the ROM identity bytes
// and the ROM character sets, each as the chosen machine type's would be.
//
// The BIOS sets the adapter's registers directly, as firmware of the
// machine: its own register writes do not appear on the port bus (and so
// not in traces), only the program's do.
#pragma once

#include <cstdint>

#include "machine/adapter.h"
#include "machine/machine.h"
#include "platform/registers.h"

namespace machine {

// Row r (0 .. height - 1) of character `code` in the ROM set of 8, 14 or
// 16 rows; bit 7 is the leftmost dot.
uint8_t RomGlyphRow(int height, uint8_t code, int row);

// The machine ID byte (F000:FFFE) and the Tandy ROM byte (FC00:0000).
uint8_t MachineIdByte(MachineType type);
uint8_t TandyRomByte(MachineType type);

class VideoBios : public Device {
public:
    VideoBios(Machine& m, Adapter& adapter);
    // Puts the services on interrupts 10h and 15h, writes the ROM bytes and
    // sets the power-on text mode (3, or 7 on the MDA).
    void Install();
    void Out(uint16_t, uint8_t) override {}

    void Int10(platform::Registers& r);
    void Int15(platform::Registers& r);

    // Mode set as AH=00h does it: registers, fonts, data area, cleared page.
    void SetMode(uint8_t mode);
    uint8_t mode() const;
    // VGA: scan lines of the next text-mode set (0 = 200, 1 = 350, 2 = 400).
    uint8_t scanLineSelect = 2;

private:
    void LoadFont(int height, bool activate);
    void SetPalette(uint8_t reg, uint8_t value);
    void SetBlink(bool blink);
    void SetCursorPosition(uint8_t row, uint8_t column);

    Machine& m_;
    Adapter& a_;
};

}  // namespace machine
