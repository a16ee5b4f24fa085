// SPDX-License-Identifier: MIT
// One Philips SAA1099 sound generator clocked at 8 MHz, as the C/MS card
// carries two of (chip 0 at the card's base port, chip 1 two ports above).
// The chip's data port is its base, its address port base + 1.
//
// Six square-wave voices.  Voice c sounds 15,625 x 2^octave / (511 - note)
// Hz, with a left and a right amplitude of 0 to 15:
//   0x00-0x05  amplitude of voice c: left in the low nibble, right in the high
//   0x08-0x0D  note of voice c (0-255)
//   0x10-0x12  octaves of voices 2k (bits 0-2) and 2k + 1 (bits 4-6)
//   0x14       frequency enable, bit c for voice c
//   0x1C       bit 0 sound enable; bit 1 resets and holds the generators
// The C/MS card lets the program read back the register last addressed
// through the data port (the driver sets one enable bit at a time so).
// Noise and the envelope generators are not modelled.
#pragma once

#include <cstdint>

#include "machine/machine.h"
#include "machine/mixer.h"

namespace machine {

class Saa1099 : public PortDevice, public SoundSource {
public:
    Saa1099(Machine& m, Mixer& mixer, uint16_t port);
    uint8_t In(uint16_t port) override;
    void Out(uint16_t port, uint8_t value) override;
    void Render(int32_t* mix, size_t count, uint64_t first) override;

    // The frequency voice c would sound, in hertz.
    double VoiceHz(int voice) const;
    bool VoiceOn(int voice) const;

private:
    Machine& m_;
    Mixer& mixer_;
    uint16_t port_;
    uint8_t address_ = 0;
    uint8_t reg_[32] = {};
    double phase_[6] = {};
    StepWave left_, right_;
};

}  // namespace machine
