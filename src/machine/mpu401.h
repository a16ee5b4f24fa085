// SPDX-License-Identifier: MIT
// An MPU-401 compatible MIDI interface: data port at the base, status and
// command port at base + 1.  It answers the reset command (0xFF) and the
// UART-mode command (0x3F) with the acknowledge byte 0xFE in the data port;
// in UART mode other commands are ignored.  Every byte written to the data
// port goes out as MIDI to the sink.
//
// Status: bit 7 clear while a byte waits in the data port, bit 6 clear
// while the interface can take a byte (always: it is never busy).
#pragma once

#include <cstdint>
#include <deque>

#include "machine/machine.h"
#include "machine/midi.h"
#include "machine/mixer.h"

namespace machine {

class Mpu401 : public PortDevice {
public:
    Mpu401(Machine& m, Mixer& mixer, uint16_t port);
    uint8_t In(uint16_t port) override;
    void Out(uint16_t port, uint8_t value) override;

    void SetSink(MidiSink* sink) { sink_ = sink; }

private:
    Machine& m_;
    Mixer& mixer_;
    uint16_t port_;
    MidiSink* sink_ = nullptr;
    bool uart_ = false;
    std::deque<uint8_t> input_;  // bytes waiting to be read
};

}  // namespace machine
