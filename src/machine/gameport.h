// SPDX-License-Identifier: MIT
// The analogue game port at 0x201.  A write fires its four one-shot timers;
// a read gives their outputs in bits 0 to 3 (stick A x, y, stick B x, y) and
// the button lines in bits 4 to 7, which read 0 while a button is pressed.
//
// The one-shots run for a number of READS of the port, not for a time, so a
// program that counts its polling passes gets the same figures with either
// clock.  A timer whose axis has nothing attached never ends.
#pragma once

#include <cstdint>

#include "machine/machine.h"
#include "machine/ports.h"

namespace machine {

// Reads an attached axis stays set: 1,000 at the centre and 750 more or
// fewer at full deflection (positions -1000 to 1000).
constexpr int32_t kAxisCentreReads = 1000;
constexpr int32_t kAxisSwingReads = 750;
// The reads an axis at `position` stays set for.
constexpr int32_t AxisReads(int position) {
    const int32_t p = position < -1000 ? -1000 : position > 1000 ? 1000 : position;
    return kAxisCentreReads + p * kAxisSwingReads / 1000;
}

class GamePort : public PortDevice {
public:
    static constexpr uint16_t kPort = kGamePort;
    explicit GamePort(Machine& m);
    uint8_t In(uint16_t port) override;
    void Out(uint16_t port, uint8_t value) override;

private:
    static constexpr int32_t kForever = -1;
    Machine& m_;
    // Reads left before each timer's output falls; kForever for an axis with
    // nothing attached.  All four are idle (0) until the first write.
    int32_t left_[4] = {0, 0, 0, 0};
};

}  // namespace machine
