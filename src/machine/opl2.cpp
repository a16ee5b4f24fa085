// SPDX-License-Identifier: MIT
#include "machine/opl2.h"

#include <adplug/nemuopl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace machine {

namespace {
constexpr size_t kBufferFrames = 512;
// A chip with every key off whose output has stayed within the last bit or
// two for this long is silent (every note has died away, and none can rise
// again without a register write): it is not emulated again until the next
// register write, which saves the emulator's cost while the card is unused.
constexpr int kQuietLevel = 2;
constexpr uint64_t kQuietFrames = kAudioRate / 10;
// The card's output level against the emulator's, which sets its loudness
// to that of every other device.
constexpr double kOutput = 1.57;
constexpr uint8_t kTimerFlag[2] = {0x40, 0x20};
constexpr uint8_t kTimerMask[2] = {0x40, 0x20};
}  // namespace

Opl2::Opl2(Machine& m, Mixer& mixer)
    : m_(m), mixer_(mixer), chip_(std::make_unique<CNemuopl>(static_cast<int>(kAudioRate))),
      buffer_(new int16_t[kBufferFrames * 2]) {
    m.Map(kPort, kPort + 1, this);
    mixer.AddSource(this);
}

Opl2::~Opl2() = default;

void Opl2::UpdateTimers() {
    const uint64_t now = m_.Now();
    for (int i = 0; i < 2; ++i) {
        Timer& t = timer_[i];
        if (!t.running) continue;
        // Overflows since the start: elapsed microseconds over the period.
        const uint64_t n = (now - t.start) * 1000000 / (kPitHz * t.steps * t.unitUs);
        if (n > t.overflows && !(reg_[4] & kTimerMask[i])) flags_ |= kTimerFlag[i];
        t.overflows = n;
    }
}

uint8_t Opl2::Status() {
    UpdateTimers();
    return static_cast<uint8_t>((flags_ ? 0x80 : 0) | flags_ | 0x06);
}

uint8_t Opl2::In(uint16_t port) { return port == kPort ? Status() : 0xFF; }

void Opl2::Out(uint16_t port, uint8_t value) {
    if (port == kPort) {
        index_ = value;
        return;
    }
    mixer_.Update(m_.Now());
    UpdateTimers();
    if (index_ == 4) {
        if (value & 0x80) {
            flags_ = 0;  // the flags are cleared; masks and timers stay
            return;
        }
        for (int i = 0; i < 2; ++i) {
            Timer& t = timer_[i];
            const bool start = value & (1 << i);
            if (start && !t.running) {
                t.running = true;
                t.start = m_.Now();
                t.steps = 256u - reg_[2 + i];
                t.overflows = 0;
            }
            t.running = start;
        }
    }
    reg_[index_] = value;
    WriteChip(index_);
    if (index_ == 1)
        for (int r = 0xE0; r <= 0xF5; ++r) WriteChip(r);
    quietFrames_ = 0;
}

// The OPL2 plays every operator as a sine unless register 1 bit 5 allows
// the waveforms of registers 0xE0 to 0xF5.
void Opl2::WriteChip(int r) {
    const bool waveform = r >= 0xE0 && r <= 0xF5;
    chip_->write(r, waveform && !(reg_[1] & 0x20) ? 0 : reg_[r]);
}

bool Opl2::KeysOff() const {
    for (int ch = 0; ch < 9; ++ch)
        if (reg_[0xB0 + ch] & 0x20) return false;
    return !(reg_[0xBD] & 0x20);  // rhythm mode keys its drums itself
}

void Opl2::Render(int32_t* mix, size_t count, uint64_t) {
    while (count > 0 && quietFrames_ < kQuietFrames) {
        const size_t n = std::min(count, kBufferFrames);
        chip_->update(buffer_.get(), static_cast<int>(n));
        bool quiet = true;
        for (size_t i = 0; i < n * 2; ++i) {
            mix[i] += static_cast<int32_t>(std::lrint(buffer_[i] * kOutput));
            quiet = quiet && std::abs(buffer_[i]) <= kQuietLevel;
        }
        quietFrames_ = quiet && KeysOff() ? quietFrames_ + n : 0;
        mix += n * 2;
        count -= n;
    }
}

}  // namespace machine
