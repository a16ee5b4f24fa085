// SPDX-License-Identifier: MIT
// The register driver of the AdLib card's OPL2 chip at BasePort (index and
// status) and BasePort + 1 (data).  Channels 0, 1 and 2 play the three tone
// channels, all with one instrument.
#pragma once

#include <cstdint>

namespace sound {

// The registers of an instrument's eleven bytes, in writing order; channel c
// adds c to each.
inline constexpr uint8_t AdlibRegisterBases[11] = {0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80, 0x83, 0xE0, 0xE3, 0xC0};
constexpr uint8_t kAdlibPatchBytes = 11;

void AdlibWrite(uint8_t reg, uint8_t value);
void AdlibReset();
void AdlibQuiet();
void AdlibKeyOff(uint8_t channel);
void AdlibKeyOn(uint8_t channel, uint16_t fnum, uint8_t block);
// Loads the instrument of `count` bytes (normally 11) into channel 0, 1 or 2;
// the registers of missing bytes get 0.
void AdlibLoadPatch(uint8_t channel, const uint8_t* bytes, uint16_t count = kAdlibPatchBytes);

}  // namespace sound
