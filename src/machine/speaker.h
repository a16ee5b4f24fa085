// SPDX-License-Identifier: MIT
// The PC speaker: port 0x61 bit 0 gates timer channel 2, bit 1 lets its
// output reach the speaker.  While both are set the speaker sounds channel
// 2's square wave, 1,193,182 Hz over the channel's count.  The other bits of
// port 0x61 read back as they were written.
//
// Writes to the timer's ports reach every device mapped to them, so the
// speaker follows the counts written to channel 2 (ports 0x42 and 0x43)
// itself; reads of those ports stay with the timer.
#pragma once

#include <cstdint>

#include "machine/machine.h"
#include "machine/mixer.h"

namespace machine {

class Speaker : public PortDevice, public SoundSource {
public:
    static constexpr uint16_t kPort = 0x61;
    Speaker(Machine& m, Mixer& mixer);
    uint8_t In(uint16_t port) override;
    void Out(uint16_t port, uint8_t value) override;
    void Render(int32_t* mix, size_t count, uint64_t first) override;

    bool Sounding() const { return (port61_ & 3) == 3; }
    // The channel 2 count in use (0 written counts 65,536).
    uint32_t Divisor() const { return reload_; }

private:
    Machine& m_;
    Mixer& mixer_;
    uint8_t port61_ = 0;
    // Channel 2 as the counts written to it set it.
    uint32_t reload_ = 65536;
    uint8_t access_ = 3;
    bool highNext_ = false;
    uint8_t lowByte_ = 0;
    uint64_t phaseStart_ = 0;  // when the square wave began its first half
};

}  // namespace machine
