// SPDX-License-Identifier: MIT
// The 8253 programmable interval timer at ports 0x40 to 0x43.  Channel 0
// drives interrupt 08h; channel 2, gated by bit 0 of port 0x61, feeds the
// speaker, which the timer tells of every change of the channel.
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace machine {

// What timer channel 2 does: its count (0 written counts 65,536), its mode,
// its gate, and when its count last began (a count loaded, the gate's
// rising edge).
struct Channel2State {
    uint32_t count = 65536;
    uint8_t mode = 3;
    bool gate = false;
    uint64_t startedAt = 0;
};

// Who follows channel 2 (the speaker).  Called at the emulated time of the
// change, before the channel's new state holds for the output.
class Channel2Watcher {
public:
    virtual ~Channel2Watcher() = default;
    virtual void Channel2Changed(const Channel2State& state) = 0;
};

class Pit : public PortDevice {
public:
    explicit Pit(Machine& m);
    uint8_t In(uint16_t port) override;
    void Out(uint16_t port, uint8_t value) override;
    // The gate input of channel 2 (port 0x61 bit 0): its rising edge starts
    // the count again.
    void SetGate2(bool high);
    void WatchChannel2(Channel2Watcher* watcher) { watcher_ = watcher; }

private:
    struct Channel {
        uint32_t reload = 65536;  // the count in use; 0 written counts 65,536
        uint8_t mode = 3;
        uint8_t access = 3;     // 1 low byte, 2 high byte, 3 low then high
        bool highNext = false;  // the next byte of a low-then-high write
        uint8_t lowByte = 0;
        uint16_t latch = 0;
        bool latched = false;
        bool latchHighNext = false;
        bool fresh = false;     // no count written since the control word
        uint64_t loadedAt = 0;  // emulated time of the last reload
    };
    uint16_t Count(int n) const;
    void TellChannel2();
    Machine& m_;
    Channel ch_[3];
    bool gate2_ = false;
    Channel2Watcher* watcher_ = nullptr;
};

}  // namespace machine
