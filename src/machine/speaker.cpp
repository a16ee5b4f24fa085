// SPDX-License-Identifier: MIT
#include "machine/speaker.h"

namespace machine {

namespace {
constexpr int32_t kLevel = 6000;
}

Speaker::Speaker(Machine& m, Mixer& mixer) : m_(m), mixer_(mixer) {
    m.Map(0x42, 0x43, this);
    m.Map(kPort, kPort, this);
    mixer.AddSource(this);
}

uint8_t Speaker::In(uint16_t port) { return port == kPort ? port61_ : 0xFF; }

void Speaker::Out(uint16_t port, uint8_t value) {
    mixer_.Update(m_.Now());
    if (port == kPort) {
        // The gate's rising edge starts the count again with the high half.
        if ((value & 1) && !(port61_ & 1)) phaseStart_ = m_.Now();
        port61_ = value;
    } else if (port == 0x43) {
        if ((value >> 6) != 2) return;
        const uint8_t access = (value >> 4) & 3;
        if (access == 0) return;  // a latch command changes nothing
        access_ = access;
        highNext_ = false;
    } else {
        uint32_t reload;
        if (access_ == 1) {
            reload = value;
        } else if (access_ == 2) {
            reload = static_cast<uint32_t>(value) << 8;
        } else if (!highNext_) {
            lowByte_ = value;
            highNext_ = true;
            return;
        } else {
            highNext_ = false;
            reload = lowByte_ | (static_cast<uint32_t>(value) << 8);
        }
        reload_ = reload == 0 ? 65536 : reload;
        phaseStart_ = m_.Now();
    }
}

void Speaker::Render(int32_t* mix, size_t count, uint64_t first) {
    // A steady level moves the cone once and is not heard after that.
    if (!Sounding()) return;
    const double period = reload_;
    const double start = static_cast<double>(phaseStart_);
    double p0 = (FrameTime(first) - start) / period;
    for (size_t i = 0; i < count; ++i) {
        const double p1 = (FrameTime(first + i + 1) - start) / period;
        const int32_t v = static_cast<int32_t>(kLevel * SquareAverage(p0, p1));
        mix[2 * i] += v;
        mix[2 * i + 1] += v;
        p0 = p1;
    }
}

}  // namespace machine
