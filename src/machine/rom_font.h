// SPDX-License-Identifier: MIT
// The ROM character sets of the virtual PC's video BIOS.
#pragma once

#include <cstdint>

namespace machine {

// Row r (0 .. height - 1) of character `code` in the ROM set of 8, 14 or
// 16 rows; bit 7 is the leftmost dot.
uint8_t RomGlyphRow(int height, uint8_t code, int row);

}  // namespace machine
