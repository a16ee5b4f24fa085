// SPDX-License-Identifier: MIT
#include "machine/sn76489.h"

#include <cmath>
#include <limits>

namespace machine {

namespace {

// Output level of one voice for each attenuation step of 2 dB; 15 is off.
// kOutput sets the card's loudness to that of every other device.
constexpr double kOutput = 0.73;
constexpr double kLevels[16] = {5000, 3972, 3155, 2506, 1991, 1581, 1256, 998, 792, 629, 500, 397, 315, 251, 199, 0};

// A divider of 0 counts 1,024.
// A tone above this is heard as its average, nothing.
constexpr double kHighestToneHz = 20000;

double ToneHz(uint16_t divider) { return kSn76489ToneHz / (divider == 0 ? 1024 : divider); }

}  // namespace

Sn76489::Sn76489(Machine& m, Mixer& mixer) : m_(m), mixer_(mixer) {
    m.Map(kPort, kPort, this);
    mixer.AddSource(this);
}

void Sn76489::Out(uint16_t, uint8_t value) {
    mixer_.Update(m_.Now());
    if (value & 0x80) latched_ = (value >> 4) & 7;
    const int voice = latched_ >> 1;
    const bool attenuation = latched_ & 1;
    if (attenuation) {
        volume_[voice] = value & 0x0F;
    } else if (voice == 3) {
        noise_ = value & 0x07;
        lfsr_ = 0x4000;  // a noise write restarts the shift register
    } else if (value & 0x80) {
        tone_[voice] = static_cast<uint16_t>((tone_[voice] & 0x3F0) | (value & 0x0F));
    } else {
        tone_[voice] = static_cast<uint16_t>((tone_[voice] & 0x00F) | ((value & 0x3F) << 4));
    }
}

void Sn76489::Render(int32_t* mix, size_t count, uint64_t first) {
    // Every voice is a square (or the noise register's bit) between +level
    // and -level; the sum steps wherever one of them does.  The edges of the
    // four voices are merged in time order into the chip's one wave.
    wave_.Begin(first);
    const int rate = noise_ & 3;
    // The noise register shifts at 3,579,545 / 512, / 1,024 or / 2,048 Hz,
    // or at the frequency of tone voice 2 (rate 3).
    const double shiftHz = rate == 3 ? ToneHz(tone_[2]) : 3579545.0 / (512 << rate);
    const bool white = noise_ & 4;
    double step[4];
    for (int v = 0; v < 3; ++v) step[v] = ToneHz(tone_[v]) / kAudioRate;
    step[3] = shiftHz / kAudioRate;
    bool heard[3];
    for (int v = 0; v < 3; ++v) heard[v] = volume_[v] != 15 && ToneHz(tone_[v]) <= kHighestToneHz;

    // Each voice's next edge, in frames from `first`: a tone voice flips at
    // every half period, the noise voice shifts once a period.
    auto voiceLevel = [&](int v) -> double {
        const double level = kLevels[volume_[v]] * kOutput;
        if (v == 3) return (lfsr_ & 1) ? level : -level;
        if (!heard[v]) return 0;
        return phase_[v] < 0.5 ? level : -level;
    };
    auto nextEdge = [&](int v) {
        if (v == 3) return (1.0 - noisePhase_) / step[3];
        if (!heard[v]) return std::numeric_limits<double>::infinity();
        return ((phase_[v] < 0.5 ? 0.5 : 1.0) - phase_[v]) / step[v];
    };
    auto sum = [&] {
        double s = 0;
        for (int v = 0; v < 4; ++v) s += voiceLevel(v);
        return s;
    };
    wave_.Set(static_cast<double>(first), sum());
    double now = 0;  // frames from `first`
    const double end = static_cast<double>(count);
    for (;;) {
        int v = 0;
        double dt = nextEdge(0);
        for (int w = 1; w < 4; ++w)
            if (const double e = nextEdge(w); e < dt) {
                dt = e;
                v = w;
            }
        if (now + dt >= end) break;
        now += dt;
        for (int w = 0; w < 3; ++w) phase_[w] += dt * step[w];
        noisePhase_ += dt * step[3];
        if (v == 3) {
            noisePhase_ = 0;
            // 15 bits; white noise feeds back bits 0 and 1, periodic bit 0.
            const uint16_t bit = white ? ((lfsr_ ^ (lfsr_ >> 1)) & 1) : (lfsr_ & 1);
            lfsr_ = static_cast<uint16_t>((lfsr_ >> 1) | (bit << 14));
        } else {
            // Exactly on the edge: the half period just begun.
            phase_[v] = phase_[v] < 0.75 ? 0.5 : 0.0;
        }
        wave_.Set(static_cast<double>(first) + now, sum());
    }
    const double rest = end - now;
    for (int w = 0; w < 3; ++w) {
        phase_[w] += rest * step[w];
        phase_[w] -= std::floor(phase_[w]);
    }
    noisePhase_ += rest * step[3];
    wave_.Render(mix, count, 1, 1);
}

}  // namespace machine
