// SPDX-License-Identifier: MIT
// The AdLib card: a Yamaha YM3812 (OPL2) at 0x388 (index; status when read)
// and 0x389 (data).  The status
// port and the chip's two timers are modelled here on emulated time.  The
// sound comes from one of two emulators: the accurate one (Nuked OPL3, run
// as an OPL2) or a fast one (the Woody OPL), which costs about an eighth:
//   register 2  timer 1 count, counting up to 256 in steps of 80 us
//   register 3  timer 2 count, in steps of 320 us
//   register 4  bit 7 clears the flags (the other bits are then ignored);
//               otherwise bit 6 masks timer 1, bit 5 masks timer 2, bit 0
//               starts timer 1 and bit 1 timer 2
//   status      bit 7 any flag, bit 6 timer 1 ran out, bit 5 timer 2 ran
//               out; the low bits read 0x06 as on an OPL2
// A timer that runs out reloads its count and goes on; a masked one sets no
// flag.  The waveforms of registers 0xE0 to 0xF5 sound only while register 1
// bit 5 allows them; otherwise every operator plays a sine.
// The card has one output, on both sides of the mix alike.  The accurate
// emulator runs at the chip's own rate (its 3.579545 MHz clock over 72,
// 49,716 Hz) and is resampled to the mix's exactly, so that every note is
// at the pitch of the chip's formula for its F-number and block.
#pragma once

#include <cstdint>
#include <memory>

#include "machine/machine.h"
#include "machine/ports.h"
#include "machine/mixer.h"

class Copl;

namespace machine {

// The emulator that makes the card's sound.  Both are deterministic.
enum class OplEmulator { Accurate, Fast };

class Opl2 : public PortDevice, public SoundSource {
public:
    static constexpr uint16_t kPort = kAdlibBase;
    Opl2(Machine& m, Mixer& mixer, OplEmulator emulator = OplEmulator::Accurate);
    ~Opl2() override;
    uint8_t In(uint16_t port) override;
    void Out(uint16_t port, uint8_t value) override;
    void Render(int32_t* mix, size_t count, uint64_t first) override;

    uint8_t Status();

private:
    struct Timer {
        uint32_t unitUs;  // 80 or 320
        bool running = false;
        uint64_t start = 0;      // emulated time it was started
        uint32_t steps = 256;    // steps to each overflow: 256 - count
        uint64_t overflows = 0;  // overflows already accounted for
    };
    void Write(uint16_t port, uint8_t value);
    uint8_t HoldStatus();
    void UpdateTimers();
    uint64_t StatusChanges() const;
    bool KeysOff() const;
    void WriteChip(int r);

    Machine& m_;
    Mixer& mixer_;
    std::unique_ptr<Copl> chip_;
    uint8_t index_ = 0;
    uint8_t reg_[256] = {};
    uint8_t flags_ = 0;  // status bits 6 and 5
    Timer timer_[2] = {{80}, {320}};
    std::unique_ptr<int16_t[]> buffer_;
    class Resampler;
    std::unique_ptr<Resampler> resampler_;  // the accurate emulator's, from the chip's own rate
    uint64_t quietFrames_ = 0;              // frames in a row that were silent
    bool chipBehind_ = false;               // registers written while no sink listened
};

}  // namespace machine
