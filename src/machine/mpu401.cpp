// SPDX-License-Identifier: MIT
#include "machine/mpu401.h"

namespace machine {

namespace {
// Guest reads drain a queue of acknowledge bytes, while guest writes either go to the MIDI sink or
// are taken as commands that change the mode and refill that queue.
constexpr uint8_t kAck = 0xFE;
constexpr uint8_t kReset = 0xFF;
constexpr uint8_t kUartMode = 0x3F;
}  // namespace

Mpu401::Mpu401(Machine& m, Mixer& mixer, uint16_t port) : m_(m), mixer_(mixer), port_(port) {
    m.Map(port, static_cast<uint16_t>(port + 1), this);
}

uint8_t Mpu401::In(uint16_t port) {
    if (port != port_) return input_.empty() ? 0x80 : 0x00;
    if (input_.empty()) return 0xFF;
    const uint8_t b = input_.front();
    input_.pop_front();
    return b;
}

void Mpu401::Out(uint16_t port, uint8_t value) {
    if (port == port_) {
        // The synthesiser hears the byte at the sample it is written in.
        mixer_.Update(m_.Now());
        if (sink_) sink_->Byte(value);
        return;
    }
    if (value == kReset) {
        uart_ = false;
        // Unread answers are dropped first, so after a reset the queue holds exactly one byte,
        // whatever was pending before.
        input_.clear();
        input_.push_back(kAck);
    } else if (!uart_) {
        input_.push_back(kAck);
        if (value == kUartMode) uart_ = true;
    }
}

}  // namespace machine
