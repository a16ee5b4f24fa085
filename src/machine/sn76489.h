// SPDX-License-Identifier: MIT
// The Tandy 1000 / PCjr sound chip, an SN76489 at port 0xC0 clocked at
// 3,579,545 Hz: three square-wave tone voices of 111,861 Hz over a 10-bit
// divider and a noise voice, each with an attenuation of 2 dB a step
// (15 is off).
//
// A byte with bit 7 set latches a register (bits 6-5 the voice, bit 4 set
// for the attenuation) and gives its low four bits; a byte with bit 7 clear
// gives the latched tone register its upper six bits (or the low four bits
// of a latched attenuation or noise register).
#pragma once

#include <cstdint>

#include "machine/machine.h"
#include "machine/ports.h"
#include "machine/mixer.h"

namespace machine {

constexpr double kSn76489ToneHz = 3579545.0 / 32;  // over the divider

class Sn76489 : public PortDevice, public SoundSource {
public:
    static constexpr uint16_t kPort = kTandySound;
    Sn76489(Machine& m, Mixer& mixer);
    void Out(uint16_t port, uint8_t value) override;
    void Render(int32_t* mix, size_t count, uint64_t first) override;

private:
    Machine& m_;
    Mixer& mixer_;
    uint16_t tone_[3] = {0, 0, 0};
    uint8_t volume_[4] = {15, 15, 15, 15};
    uint8_t noise_ = 0;
    uint8_t latched_ = 0;  // register number: voice * 2 + (attenuation ? 1 : 0)
    double phase_[3] = {0, 0, 0};
    double noisePhase_ = 0;
    uint16_t lfsr_ = 0x4000;
    StepWave wave_;
};

}  // namespace machine
