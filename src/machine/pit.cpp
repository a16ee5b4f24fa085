// SPDX-License-Identifier: MIT
#include "machine/pit.h"

#include "machine/ports.h"

namespace machine {

// The counters are not ticked: each channel keeps the emulated time of its last load, and a read
// derives the count from the time elapsed since. A control word sets how later bytes are taken,
// and a completed count then restarts the channel. Changes go on to the machine's timer divisor
// for channel 0 and to the watcher for channel 2.
Pit::Pit(Machine& m) : m_(m) {
    m.Map(kPitChannel0, kPitControl, this);
    ch_[0].mode = 2;
}

uint16_t Pit::Count(int n) const {
    const Channel& c = ch_[n];
    const uint64_t elapsed = m_.Now() - c.loadedAt;
    // The result runs from reload down to 1: with reload 100 and 250 clocks elapsed it is 100 - 50
    // = 50. A full 65536 becomes 0 in 16 bits.
    return static_cast<uint16_t>(c.reload - elapsed % c.reload);
}

uint8_t Pit::In(uint16_t port) {
    const int n = port - kPitChannel0;
    if (n > 2) return 0xFF;
    Channel& c = ch_[n];
    const uint16_t value = c.latched ? c.latch : Count(n);
    uint8_t byte;
    if (c.access == 2) {
        byte = static_cast<uint8_t>(value >> 8);
        c.latched = false;
    } else if (c.access == 1) {
        byte = static_cast<uint8_t>(value);
        c.latched = false;
    } else {
        byte = c.latchHighNext ? static_cast<uint8_t>(value >> 8) : static_cast<uint8_t>(value);
        // The latch is held until its high byte is read, so both halves belong to one count.
        if (c.latchHighNext) c.latched = false;
        c.latchHighNext = !c.latchHighNext;
    }
    return byte;
}

void Pit::Out(uint16_t port, uint8_t value) {
    if (port == kPitControl) {
        const int n = value >> 6;
        if (n == 3) return;  // read-back is an 8254 command; not used here
        Channel& c = ch_[n];
        const uint8_t access = (value >> 4) & 3;
        if (access == 0) {  // counter latch
            c.latch = Count(n);
            c.latched = true;
            c.latchHighNext = false;
            return;
        }
        c.access = access;
        c.mode = (value >> 1) & 7;
        c.highNext = false;
        c.latchHighNext = false;
        c.fresh = true;
        if (n == 2) TellChannel2();
        return;
    }
    const int n = port - kPitChannel0;
    Channel& c = ch_[n];
    uint32_t reload;
    if (c.access == 1) {
        reload = value;
    } else if (c.access == 2) {
        reload = static_cast<uint32_t>(value) << 8;
    } else if (!c.highNext) {
        // Half a count changes nothing yet: the old reload stays in use until the high byte comes.
        c.lowByte = value;
        c.highNext = true;
        return;
    } else {
        c.highNext = false;
        reload = c.lowByte | (static_cast<uint32_t>(value) << 8);
    }
    c.reload = reload == 0 ? 65536 : reload;
    c.loadedAt = m_.Now();
    // After a control word the counter loads the new count at once;
    // otherwise at the end of the period under way.
    if (n == 0) m_.SetTimerDivisor(c.reload, c.fresh);
    c.fresh = false;
    if (n == 2) TellChannel2();
}

void Pit::SetGate2(bool high) {
    if (high == gate2_) return;
    gate2_ = high;
    if (high) ch_[2].loadedAt = m_.Now();
    TellChannel2();
}

void Pit::TellChannel2() {
    if (watcher_) watcher_->Channel2Changed({ch_[2].reload, ch_[2].mode, gate2_, ch_[2].loadedAt});
}

}  // namespace machine
