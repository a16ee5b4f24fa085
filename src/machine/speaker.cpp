// SPDX-License-Identifier: MIT
#include "machine/speaker.h"

namespace machine {

namespace {
constexpr int32_t kLevel = 6000;
}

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
    // A steady level moves the cone once and is not heard after that.
    if (!Sounding()) return;
    const double period = channel2_.count;
    const double start = static_cast<double>(channel2_.startedAt);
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
