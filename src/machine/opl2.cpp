// SPDX-License-Identifier: MIT
#include "machine/opl2.h"

#include <adplug/nemuopl.h>
#include <adplug/wemuopl.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <vector>

#include "machine/fft.h"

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

// The chip's own rate, its clock over 72; every 4,000 frames of the mix
// stand for 4,143 of the chip.
constexpr uint32_t kChipRate = 49716;
constexpr uint64_t kChipStep = 4143, kMixStep = 4000;
static_assert(kChipRate * kMixStep == kAudioRate * kChipStep);

std::unique_ptr<Copl> MakeChip(OplEmulator emulator) {
    if (emulator == OplEmulator::Fast) return std::make_unique<CWemuopl>(static_cast<int>(kAudioRate), true, true);
    return std::make_unique<CNemuopl>(static_cast<int>(kChipRate));
}

// The band-limited interpolation from the chip's rate to the mix's: a
// Kaiser-windowed sinc cut off at 20.5 kHz, made minimum-phase (so that a
// note begins at its own time, with no ringing before it), kTaps of the
// chip's frames long.  It is computed at kPhases points a chip frame and
// tabulated by the fraction of a frame by which the point wanted follows a
// chip frame (one row more, for the interpolation between rows).  Each row
// sums to 1.
constexpr int kTaps = 64;  // kTaps x kPhases x 8 is a power of two, for the FFT
constexpr int kPhases = 64;
constexpr double kCutoffHz = 20500;
constexpr double kKaiserBeta = 8;

double BesselI0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

struct ResampleKernel {
    float taps[kPhases + 1][kTaps];
    ResampleKernel() {
        constexpr size_t kLength = static_cast<size_t>(kTaps) * kPhases;
        constexpr size_t kFftSize = kLength * 8;
        const double fc = kCutoffHz / kChipRate / kPhases;  // cycles a point
        std::vector<std::complex<double>> a(kFftSize);
        for (size_t n = 0; n < kLength; ++n) {
            const double u = static_cast<double>(n) - (kLength - 1) / 2.0;
            const double x = u / ((kLength - 1) / 2.0);
            const double window = BesselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1 - x * x))) / BesselI0(kKaiserBeta);
            a[n] = (u == 0 ? 2 * fc : std::sin(2 * M_PI * fc * u) / (M_PI * u)) * window;
        }
        // Minimum phase through the real cepstrum.
        Fft(a, false);
        for (auto& v : a) v = std::log(std::max(std::abs(v), 1e-12));
        Fft(a, true);
        for (size_t n = 1; n < kFftSize / 2; ++n) {
            a[n] *= 2;
            a[kFftSize - n] = 0;
        }
        Fft(a, false);
        for (auto& v : a) v = std::exp(v);
        Fft(a, true);
        // Row p, tap j: the impulse (j + p / kPhases) chip frames after its
        // frame, for the point p / kPhases of a frame after chip frame c - j.
        for (int p = 0; p <= kPhases; ++p) {
            double sum = 0;
            double row[kTaps];
            for (int j = 0; j < kTaps; ++j) {
                const size_t n = static_cast<size_t>(j * kPhases + p);
                row[j] = n < kLength ? a[n].real() : 0;
                sum += row[j];
            }
            for (int j = 0; j < kTaps; ++j) taps[p][j] = static_cast<float>(row[j] / sum);
        }
    }
};

const ResampleKernel& TheResampleKernel() {
    static const ResampleKernel kernel;
    return kernel;
}
}  // namespace

// Frame n of the mix is the chip's output at its frame n x 4143 / 4000:
// from the chip's frames up to that one.
class Opl2::Resampler {
public:
    Resampler() : kernel_(TheResampleKernel()) {}
    // The next `count` frames of the mix (count <= kBufferFrames), from the
    // chip's left output; answers whether the chip's frames were all quiet.
    bool Render(Copl& chip, int16_t* scratch, float* out, size_t count) {
        const uint64_t last = (mix_ + count - 1) * kChipStep / kMixStep;  // the last chip frame needed
        bool quiet = true;
        while (chip_ <= last) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(last + 1 - chip_, kBufferFrames));
            chip.update(scratch, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i) {
                x_.push_back(scratch[2 * i]);
                quiet = quiet && std::abs(scratch[2 * i]) <= kQuietLevel;
            }
            chip_ += n;
        }
        for (size_t i = 0; i < count; ++i, ++mix_) {
            const uint64_t at = mix_ * kChipStep;
            const uint64_t c = at / kMixStep;  // the chip frame at or before the point
            const double row = static_cast<double>(at % kMixStep) * kPhases / kMixStep;
            const int p = std::min(static_cast<int>(row), kPhases - 1);
            const float w = static_cast<float>(row - p);
            const float* a = kernel_.taps[p];
            const float* b = kernel_.taps[p + 1];
            float y = 0;
            // Tap j is chip frame c - j; those before the first are silence.
            for (int j = 0; j < kTaps && static_cast<uint64_t>(j) <= c; ++j)
                y += (a[j] + w * (b[j] - a[j])) * X(c - static_cast<uint64_t>(j));
            out[i] = y;
        }
        // Only the last kTaps chip frames are wanted again.
        const uint64_t keep = chip_ > kTaps ? chip_ - kTaps : 0;
        if (keep > base_ + 4 * kBufferFrames) {
            x_.erase(x_.begin(), x_.begin() + static_cast<std::ptrdiff_t>(keep - base_));
            base_ = keep;
        }
        return quiet;
    }

private:
    float X(uint64_t frame) const { return x_[static_cast<size_t>(frame - base_)]; }

    const ResampleKernel& kernel_;
    std::vector<float> x_;  // the chip's frames from base_ on
    uint64_t base_ = 0;
    uint64_t chip_ = 0;  // chip frames made
    uint64_t mix_ = 0;   // frames of the mix made
};

Opl2::Opl2(Machine& m, Mixer& mixer, OplEmulator emulator)
    : m_(m),
      mixer_(mixer),
      chip_(MakeChip(emulator)),
      buffer_(new int16_t[kBufferFrames * 2]),
      resampler_(emulator == OplEmulator::Accurate ? std::make_unique<Resampler>() : nullptr) {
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
        float out[kBufferFrames];
        bool quiet = true;
        if (resampler_) {
            quiet = resampler_->Render(*chip_, buffer_.get(), out, n);
        } else {
            chip_->update(buffer_.get(), static_cast<int>(n));
            for (size_t i = 0; i < n; ++i) {
                out[i] = buffer_[2 * i];
                quiet = quiet && std::abs(buffer_[2 * i]) <= kQuietLevel;
            }
        }
        // One output: the chip's left, on both sides.
        for (size_t i = 0; i < n; ++i) {
            const int32_t v = static_cast<int32_t>(std::lrint(out[i] * kOutput));
            mix[2 * i] += v;
            mix[2 * i + 1] += v;
        }
        quietFrames_ = quiet && KeysOff() ? quietFrames_ + n : 0;
        mix += n * 2;
        count -= n;
    }
}

}  // namespace machine
