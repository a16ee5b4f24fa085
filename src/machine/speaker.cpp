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
}  // namespace

Speaker::Speaker(Machine& m, Mixer& mixer, Pit& timer) : m_(m), mixer_(mixer), timer_(timer) {
    m.Map(kPort, kPort, this);
    mixer.AddSource(this);
    timer.WatchChannel2(this);
}

uint8_t Speaker::In(uint16_t port) { return port == kPort ? port61_ : 0xFF; }

void Speaker::Out(uint16_t, uint8_t value) {
    mixer_.Update(m_.Now());
    port61_ = value;
    timer_.SetGate2(value & 1);
}

void Speaker::Channel2Changed(const Channel2State& state) {
    mixer_.Update(m_.Now());
    channel2_ = state;
}

void Speaker::Render(int32_t* mix, size_t count, uint64_t first) {
    // While gate and data are on, channel 2's square wave: high for the first
    // half of each period from the count's start, low for the second.  A
    // steady level moves the cone once and is not heard after that (the DC
    // block of the wave lets it go).  A tone above the audio band is heard
    // as its average, which is nothing.
    wave_.Begin(first);
    const double from = FrameTime(first), to = FrameTime(first + count);
    if (!Sounding() || channel2_.count < kLowestAudibleCount) {
        wave_.Set(static_cast<double>(first), 0);
    } else {
        const double half = channel2_.count / 2.0;
        const double start = static_cast<double>(channel2_.startedAt);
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
