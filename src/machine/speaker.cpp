// SPDX-License-Identifier: MIT
#include "machine/speaker.h"

#include <cmath>

namespace machine {

namespace {
// The cone's swing: the game's sound at the loudness of every other device
// (about -21 LUFS).
constexpr double kLevel = 2050;
// Counts below this sound above 20 kHz.
constexpr uint32_t kLowestAudibleCount = 60;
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
    // While gate and data are on, channel 2's square wave: high for the first
    // half of each period from the count's start, low for the second.  A
    // steady level moves the cone once and is not heard after that (the DC
    // block of the wave lets it go).  A tone above the audio band is heard
    // as its average, which is nothing.
    wave_.Begin(first);
    const double from = FrameTime(first), to = FrameTime(first + count);
    if (!Sounding() || reload_ < kLowestAudibleCount) {
        wave_.Set(static_cast<double>(first), 0);
    } else {
        const double half = reload_ / 2.0;
        const double start = static_cast<double>(phaseStart_);
        // The half period sounding at `from`, and every edge up to `to`.
        double k = std::floor((from - start) / half);
        wave_.Set(static_cast<double>(first), std::fmod(k, 2) == 0 ? kLevel : -kLevel);
        for (double t = start + (k + 1) * half; t < to; t += half) {
            ++k;
            wave_.Set(FrameOf(t), std::fmod(k, 2) == 0 ? kLevel : -kLevel);
        }
    }
    wave_.Render(mix, count, 1, 1);
}

}  // namespace machine
