// SPDX-License-Identifier: MIT
#include "machine/saa1099.h"

#include <cmath>

namespace machine {

namespace {
// The level of one amplitude step of one voice, which sets the card's
// loudness to that of every other device.
constexpr double kStep = 163;
}  // namespace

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

void Saa1099::Render(int32_t* mix, size_t count, uint64_t first) {
    // Every voice is a square between +amplitude and -amplitude on each
    // side; the chip's two outputs step wherever one of its voices does.
    left_.Begin(first);
    right_.Begin(first);
    const bool held = (reg_[0x1C] & 2) != 0;  // generators held in reset
    double step[6];
    bool heard[6];
    for (int v = 0; v < 6; ++v) {
        step[v] = VoiceHz(v) / kAudioRate;
        heard[v] = !held && VoiceOn(v);
    }
    auto levels = [&](double& l, double& r) {
        l = r = 0;
        for (int v = 0; v < 6; ++v) {
            if (!heard[v]) continue;
            const double sign = phase_[v] < 0.5 ? 1 : -1;
            l += sign * (reg_[v] & 0x0F) * kStep;
            r += sign * (reg_[v] >> 4) * kStep;
        }
    };
    auto set = [&](double frame) {
        double l, r;
        levels(l, r);
        left_.Set(frame, l);
        right_.Set(frame, r);
    };
    set(static_cast<double>(first));
    if (!held) {
        double now = 0;  // frames from `first`
        const double end = static_cast<double>(count);
        for (;;) {
            int v = -1;
            double dt = end - now;
            for (int w = 0; w < 6; ++w) {
                if (!heard[w]) continue;
                const double e = ((phase_[w] < 0.5 ? 0.5 : 1.0) - phase_[w]) / step[w];
                if (e < dt) {
                    dt = e;
                    v = w;
                }
            }
            if (v < 0) break;
            now += dt;
            for (int w = 0; w < 6; ++w) phase_[w] += dt * step[w];
            phase_[v] = phase_[v] < 0.75 ? 0.5 : 0.0;  // exactly on the edge
            set(static_cast<double>(first) + now);
        }
        for (int w = 0; w < 6; ++w) {
            phase_[w] += (end - now) * step[w];
            phase_[w] -= std::floor(phase_[w]);
        }
    }
    left_.Render(mix, count, 1, 0);
    right_.Render(mix, count, 0, 1);
}

}  // namespace machine
