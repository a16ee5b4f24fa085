// SPDX-License-Identifier: MIT
#include "machine/gameport.h"

namespace machine {

GamePort::GamePort(Machine& m) : m_(m) { m.Map(kPort, kPort, this); }

void GamePort::Out(uint16_t, uint8_t) {
    // The stick's position at the moment of the write sets the timers; only
    // stick A is ever attached.
    const StickState& s = m_.stick;
    left_[0] = s.connected ? AxisReads(s.x) : kForever;
    left_[1] = s.connected ? AxisReads(s.y) : kForever;
    left_[2] = kForever;
    left_[3] = kForever;
}

uint8_t GamePort::In(uint16_t) {
    uint8_t value = 0;
    for (int i = 0; i < 4; ++i) {
        if (left_[i] == 0) continue;
        value |= static_cast<uint8_t>(1 << i);
        if (left_[i] != kForever) --left_[i];
    }
    // Buttons 1 to 4 of the host's stick are the four button lines.
    const uint8_t pressed = m_.stick.connected ? (m_.stick.buttons & 0x0F) : 0;
    return static_cast<uint8_t>(value | ((~pressed & 0x0F) << 4));
}

}  // namespace machine
