// SPDX-License-Identifier: MIT
#include "machine/sn76489.h"

#include <cmath>

namespace machine {

namespace {

// Output level of one voice for each attenuation step of 2 dB; 15 is off.
constexpr int32_t kLevels[16] = {5000, 3972, 3155, 2506, 1991, 1581, 1256, 998,
                                 792,  629,  500,  397,  315,  251,  199,  0};

// A divider of 0 counts 1,024.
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

void Sn76489::Render(int32_t* mix, size_t count, uint64_t) {
    // The noise register shifts at 3,579,545 / 512, / 1,024 or / 2,048 Hz,
    // or at the frequency of tone voice 2 (rate 3).
    const int rate = noise_ & 3;
    const double shiftHz = rate == 3 ? ToneHz(tone_[2]) : 3579545.0 / (512 << rate);
    const bool white = noise_ & 4;
    for (int v = 0; v < 3; ++v) {
        const int32_t level = kLevels[volume_[v]];
        const double step = ToneHz(tone_[v]) / kAudioRate;
        double p = phase_[v];
        if (level != 0) {
            for (size_t i = 0; i < count; ++i) {
                const int32_t s = static_cast<int32_t>(level * SquareAverage(p, p + step));
                mix[2 * i] += s;
                mix[2 * i + 1] += s;
                p += step;
            }
        } else {
            p += step * static_cast<double>(count);
        }
        phase_[v] = p - std::floor(p);
    }
    const int32_t level = kLevels[volume_[3]];
    const double step = shiftHz / kAudioRate;
    for (size_t i = 0; i < count; ++i) {
        noisePhase_ += step;
        while (noisePhase_ >= 1.0) {
            noisePhase_ -= 1.0;
            // 15 bits; white noise feeds back bits 0 and 1, periodic bit 0.
            const uint16_t bit = white ? ((lfsr_ ^ (lfsr_ >> 1)) & 1) : (lfsr_ & 1);
            lfsr_ = static_cast<uint16_t>((lfsr_ >> 1) | (bit << 14));
        }
        if (level != 0) {
            const int32_t s = (lfsr_ & 1) ? level : -level;
            mix[2 * i] += s;
            mix[2 * i + 1] += s;
        }
    }
}

}  // namespace machine
