// SPDX-License-Identifier: MIT
#include "machine/saa1099.h"

#include <cmath>

namespace machine {

namespace {
constexpr int32_t kStep = 330;  // level of one amplitude step of one voice
}

Saa1099::Saa1099(Machine& m, Mixer& mixer, uint16_t port) : m_(m), mixer_(mixer), port_(port) {
    m.Map(port, static_cast<uint16_t>(port + 1), this);
    mixer.AddSource(this);
}

uint8_t Saa1099::In(uint16_t port) { return port == port_ ? reg_[address_] : 0xFF; }

void Saa1099::Out(uint16_t port, uint8_t value) {
    if (port != port_) {
        address_ = value & 0x1F;
        return;
    }
    mixer_.Update(m_.Now());
    reg_[address_] = value;
    if (address_ == 0x1C && (value & 2))
        for (double& p : phase_) p = 0;
}

double Saa1099::VoiceHz(int voice) const {
    const int octave = (reg_[0x10 + voice / 2] >> (voice & 1 ? 4 : 0)) & 7;
    return 15625.0 * (1 << octave) / (511 - reg_[0x08 + voice]);
}

bool Saa1099::VoiceOn(int voice) const {
    return (reg_[0x1C] & 3) == 1 && (reg_[0x14] >> voice & 1) && reg_[voice] != 0;
}

void Saa1099::Render(int32_t* mix, size_t count, uint64_t) {
    for (int v = 0; v < 6; ++v) {
        if ((reg_[0x1C] & 2) != 0) break;  // generators held in reset
        const double step = VoiceHz(v) / kAudioRate;
        double p = phase_[v];
        if (VoiceOn(v)) {
            const int32_t left = (reg_[v] & 0x0F) * kStep, right = (reg_[v] >> 4) * kStep;
            for (size_t i = 0; i < count; ++i) {
                const double a = SquareAverage(p, p + step);
                mix[2 * i] += static_cast<int32_t>(left * a);
                mix[2 * i + 1] += static_cast<int32_t>(right * a);
                p += step;
            }
        } else {
            p += step * static_cast<double>(count);
        }
        phase_[v] = p - std::floor(p);
    }
}

}  // namespace machine
