// SPDX-License-Identifier: MIT
#include "machine/opl2.h"

#include <adplug/nemuopl.h>
#include <adplug/wemuopl.h>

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

std::unique_ptr<Copl> MakeChip(OplEmulator emulator) {
    constexpr int rate = static_cast<int>(kAudioRate);
    if (emulator == OplEmulator::Fast) return std::make_unique<CWemuopl>(rate, true, true);
    return std::make_unique<CNemuopl>(rate);
}
}  // namespace

Opl2::Opl2(Machine& m, Mixer& mixer, OplEmulator emulator)
    : m_(m), mixer_(mixer), chip_(MakeChip(emulator)), buffer_(new int16_t[kBufferFrames * 2]) {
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

uint8_t Opl2::In(uint16_t port) {
    if (port != kPort) return 0xFF;
    return HoldStatus();
}

// The status as it reads now, held by the machine until a timer changes it.
uint8_t Opl2::HoldStatus() {
    const uint8_t status = Status();
    m_.HoldAnswer(kPort, status, StatusChanges());
    return status;
}

// The first time at which a timer sets a flag that is clear now: the status
// reads the same until then.
uint64_t Opl2::StatusChanges() const {
    uint64_t at = UINT64_MAX;
    for (int i = 0; i < 2; ++i) {
        const Timer& t = timer_[i];
        if (!t.running || (reg_[4] & kTimerMask[i]) || (flags_ & kTimerFlag[i])) continue;
        // UpdateTimers counts overflow n + 1 from the first time at which
        // (time - start) x 10^6 >= (n + 1) x period.
        const unsigned __int128 period = static_cast<unsigned __int128>(kPitHz) * t.steps * t.unitUs;
        const unsigned __int128 next = ((t.overflows + 1) * period + 999999) / 1000000;
        at = std::min<uint64_t>(at, t.start + static_cast<uint64_t>(std::min<unsigned __int128>(next, UINT64_MAX / 2)));
    }
    return at;
}

void Opl2::Out(uint16_t port, uint8_t value) {
    Write(port, value);
    // The reads of the status that wait after a write are answered at once.
    if (m_.Answers(kPort, this)) HoldStatus();
}

void Opl2::Write(uint16_t port, uint8_t value) {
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
// the waveforms of registers 0xE0 to 0xF5.  Without an audio sink nothing
// is heard: the emulator is given the registers once there is one (Render).
void Opl2::WriteChip(int r) {
    if (!mixer_.HasSink()) {
        chipBehind_ = true;
        return;
    }
    const bool waveform = r >= 0xE0 && r <= 0xF5;
    chip_->write(r, waveform && !(reg_[1] & 0x20) ? 0 : reg_[r]);
}

bool Opl2::KeysOff() const {
    for (int ch = 0; ch < 9; ++ch)
        if (reg_[0xB0 + ch] & 0x20) return false;
    return !(reg_[0xBD] & 0x20);  // rhythm mode keys its drums itself
}

void Opl2::Render(int32_t* mix, size_t count, uint64_t) {
    if (chipBehind_) {
        chipBehind_ = false;
        for (int r = 0x01; r <= 0xF5; ++r) WriteChip(r);
    }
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
