// SPDX-License-Identifier: MIT
// The 8253 programmable interval timer at ports 0x40 to 0x43.  Channel 0
// drives interrupt 08h; channel 2 feeds the speaker (gated by port 0x61).
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace machine {

class Pit : public PortDevice {
public:
    explicit Pit(Machine& m);
    uint8_t In(uint16_t port) override;
    void Out(uint16_t port, uint8_t value) override;

    struct Channel {
        uint32_t reload = 65536;  // the count in use; 0 written counts 65,536
        uint8_t mode = 3;
        uint8_t access = 3;       // 1 low byte, 2 high byte, 3 low then high
        bool highNext = false;    // the next byte of a low-then-high write
        uint8_t lowByte = 0;
        uint16_t latch = 0;
        bool latched = false;
        bool latchHighNext = false;
        bool fresh = false;       // no count written since the control word
        uint64_t loadedAt = 0;    // emulated time of the last reload
    };
    const Channel& channel(int n) const { return ch_[n]; }
    // The frequency channel 2 puts out, in hertz.
    double Channel2Hz() const { return static_cast<double>(kPitHz) / ch_[2].reload; }

private:
    uint16_t Count(int n) const;
    Machine& m_;
    Channel ch_[3];
};

}  // namespace machine
