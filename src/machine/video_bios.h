// SPDX-License-Identifier: MIT
// The video BIOS of the virtual PC (interrupt 10h), as the chosen machine
// type's would be; it loads the ROM character sets (rom_font.h).
//
// The BIOS sets the adapter's registers directly, as firmware of the
// machine: its own register writes do not appear on the port bus (and so
// not in traces), only the program's do.
#pragma once

#include <cstdint>

#include "machine/adapter.h"
#include "machine/machine.h"
#include "machine/rom_font.h"
#include "machine/registers.h"

namespace machine {

class VideoBios {
public:
    VideoBios(Machine& m, Adapter& adapter);
    // Puts the service on interrupt 10h and sets the power-on text mode (3,
    // or 7 on the MDA).
    void Install();

    void Int10(Registers& r);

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
