// SPDX-License-Identifier: MIT
#include "machine/mixer.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "machine/fft.h"

namespace machine {

namespace {

constexpr size_t kChunkFrames = 512;  // rendered at once
constexpr size_t kHoldFrames = 1024;  // handed on at once between timer periods

// The band-limiting kernel: the impulse whose running sum is the step, a
// Kaiser-windowed sinc cut off at 20 kHz made minimum-phase (so a step
// begins at its own time, with no ringing before it), kTaps frames long.
// It is computed at kPhases points a frame and tabulated by the fraction of
// a frame by which a step precedes its first tap (one row more for the
// interpolation).  Each row sums to 1: a step of the level moves the
// output by exactly as much.
constexpr int kTaps = kStepTaps;
constexpr int kPhases = 64;
constexpr double kCutoffHz = 20000;
constexpr double kKaiserBeta = 8;

double BesselI0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

struct Kernel {
    double taps[kPhases + 1][kTaps];
    Kernel() {
        // The linear-phase prototype at kPhases points a frame.
        constexpr size_t kLength = static_cast<size_t>(kTaps) * kPhases;
        constexpr size_t kFftSize = kLength * 8;
        const double fc = kCutoffHz / kAudioRate / kPhases;  // cycles a point
        std::vector<std::complex<double>> a(kFftSize);
        for (size_t n = 0; n < kLength; ++n) {
            const double u = static_cast<double>(n) - (kLength - 1) / 2.0;
            const double x = u / ((kLength - 1) / 2.0);
            const double window = BesselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1 - x * x))) / BesselI0(kKaiserBeta);
            a[n] = (u == 0 ? 2 * fc : std::sin(2 * M_PI * fc * u) / (M_PI * u)) * window;
        }
        // Minimum phase through the real cepstrum: the log magnitude's
        // anticausal half folded onto its causal half.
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
        for (int j = 0; j <= kPhases; ++j) {
            double sum = 0;
            for (int i = 0; i < kTaps; ++i) {
                const size_t n = static_cast<size_t>(i * kPhases + j);
                taps[j][i] = n < kLength ? a[n].real() : 0;
                sum += taps[j][i];
            }
            for (double& t : taps[j]) t /= sum;
        }
    }
};

const Kernel& TheKernel() {
    static const Kernel kernel;
    return kernel;
}

// The DC block's pole: a high-pass of 10 Hz.
const double kDcPole = std::exp(-2 * M_PI * 10.0 / kAudioRate);

}  // namespace

StepWave::StepWave() : ring_(kRing, 0.0) {}

void StepWave::Set(double frame, double level) {
    const double delta = level - target_;
    if (delta == 0) return;
    target_ = level;
    frame = std::max(frame, static_cast<double>(base_));
    const double at = std::ceil(frame);
    const double row = (at - frame) * kPhases;
    const int j = std::min(static_cast<int>(row), kPhases - 1);
    const double w = row - j;
    const double* a = TheKernel().taps[j];
    const double* b = TheKernel().taps[j + 1];
    const uint64_t first = static_cast<uint64_t>(at);
    for (int i = 0; i < kTaps; ++i)
        ring_[(first + static_cast<uint64_t>(i)) & (kRing - 1)] += delta * (a[i] + w * (b[i] - a[i]));
    busyUntil_ = std::max(busyUntil_, first + kTaps);
}

void StepWave::Begin(uint64_t first) {
    if (first == base_) return;
    // A gap: what the steps before it still had to bring is there at once.
    for (double& d : ring_) {
        level_ += d;
        d = 0;
    }
    base_ = first;
}

void StepWave::Render(int32_t* mix, size_t count, double left, double right) {
    // Silent until the next step.
    if (base_ >= busyUntil_ && level_ == 0) {
        base_ += count;
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        double& d = ring_[(base_ + i) & (kRing - 1)];
        level_ += d;
        d = 0;
        mix[2 * i] += static_cast<int32_t>(std::lrint(level_ * left));
        mix[2 * i + 1] += static_cast<int32_t>(std::lrint(level_ * right));
    }
    base_ += count;
}

Mixer::Mixer(Machine& m) : m_(m), mix_(kChunkFrames * 2) {
    rendered_ = FrameAt(m.Now());
    m.AddClocked(this);
}

void Mixer::AddSource(SoundSource* s) { sources_.push_back(s); }
void Mixer::RemoveSource(SoundSource* s) { std::erase(sources_, s); }

void Mixer::SetSink(AudioSink* sink) {
    Update(m_.Now());
    Emit();
    if (!sink_) rendered_ = FrameAt(m_.Now());  // the sound until now went nowhere
    sink_ = sink;
    // The band-limiting kernel takes a few milliseconds to make: a run whose
    // sound goes nowhere does without it, one with a sink has it before the
    // first sound.
    if (sink) TheKernel();
}

void Mixer::SetVolume(int percent) {
    Update(m_.Now());
    volume_ = std::clamp(percent, 0, 100);
    // Loudness follows the square of the setting: 50 is 12 dB down.
    gain_ = (volume_ / 100.0) * (volume_ / 100.0);
}

void Mixer::RenderTo(uint64_t now) {
    const uint64_t target = FrameAt(now);
    if (target <= rendered_) return;
    while (rendered_ < target) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(target - rendered_, kChunkFrames));
        std::fill_n(mix_.begin(), n * 2, 0);
        for (SoundSource* s : sources_) s->Render(mix_.data(), n, rendered_);
        for (size_t i = 0; i < n * 2; ++i) {
            // The DC block of the line output, then the volume.
            DcBlock& dc = dc_[i & 1];
            const double in = mix_[i];
            double y = in - dc.in + kDcPole * dc.out;
            if (std::abs(y) < 1e-3) y = 0;  // a tail far below the last bit is silence
            dc.in = in;
            dc.out = y;
            const long v = std::lrint(y * gain_);
            out_.push_back(static_cast<int16_t>(std::clamp<long>(v, -32768, 32767)));
        }
        rendered_ += n;
        if (out_.size() >= kHoldFrames * 2) Emit();
    }
}

void Mixer::Emit() {
    if (sink_ && !out_.empty()) sink_->Write(out_.data(), out_.size() / 2);
    out_.clear();
}

void Mixer::Advance(uint64_t now) {
    Update(now);
    Emit();
}

void Mixer::Flush() { Advance(m_.Now()); }

}  // namespace machine
