// SPDX-License-Identifier: MIT
#include "sound/adlib.h"

#include "platform/platform.h"
#include "sound/device.h"

namespace sound {

namespace {
// The chip needs about 3.3 us after an index write and 23 us after a data
// write; reading the status port is the clock of those waits.
constexpr uint16_t kIndexWaitReads = 6;
constexpr uint16_t kDataWaitReads = 35;

void WaitReads(uint16_t n) { platform::In8Repeat(BasePort, n); }
}  // namespace

void AdlibWrite(uint8_t reg, uint8_t value) {
    platform::Out8(BasePort, reg);
    WaitReads(kIndexWaitReads);
    platform::Out8(static_cast<uint16_t>(BasePort + 1), value);
    WaitReads(kDataWaitReads);
}

void AdlibReset() {
    for (int reg = 0xF4; reg >= 0x02; --reg) AdlibWrite(static_cast<uint8_t>(reg), 0);
    AdlibWrite(0x01, 0x20);  // waveform selection enabled
}

void AdlibQuiet() {
    for (int reg = 0x40; reg <= 0x54; ++reg) AdlibWrite(static_cast<uint8_t>(reg), 0xFF);
    for (int reg = 0xB0; reg <= 0xB7; ++reg) AdlibWrite(static_cast<uint8_t>(reg), 0);
}

void AdlibKeyOff(uint8_t channel) { AdlibWrite(static_cast<uint8_t>(0xB0 + channel), 0); }

void AdlibKeyOn(uint8_t channel, uint16_t fnum, uint8_t block) {
    AdlibWrite(static_cast<uint8_t>(0xA0 + channel), static_cast<uint8_t>(fnum & 0xFF));
    AdlibWrite(static_cast<uint8_t>(0xB0 + channel),
               static_cast<uint8_t>(0x20 | ((block & 7) << 2) | ((fnum >> 8) & 3)));
}

void AdlibLoadPatch(uint8_t channel, const uint8_t* bytes, uint16_t count) {
    for (uint8_t i = 0; i < kAdlibPatchBytes; ++i)
        AdlibWrite(static_cast<uint8_t>(AdlibRegisterBases[i] + channel), i < count ? bytes[i] : 0);
}

}  // namespace sound
