// SPDX-License-Identifier: MIT
// A test machine with its sound cards, and what the tests measure of the
// rendered sound.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "harness/harness.h"
#include "host/run/options.h"
#include "machine/mixer.h"

namespace soundprobe {

// Keeps every frame the mixer renders.
struct Capture : machine::AudioSink {
    std::vector<int16_t> samples;  // left, right interleaved
    void Write(const int16_t* s, size_t frames) override { samples.insert(samples.end(), s, s + frames * 2); }
    size_t Frames() const { return samples.size() / 2; }
    int16_t At(size_t frame, int side) const { return samples[frame * 2 + side]; }
};

inline host::Options Quiet(host::SoundCards cards = host::SoundCards()) {
    host::Options o;
    o.cards = cards;
    o.audio = host::AudioKind::None;
    o.midi = host::MidiKind::None;
    return o;
}

// Lets emulated time run on by at least `seconds` (timer periods go by).
inline void RunFor(machine::Machine& m, double seconds) {
    const uint64_t until = m.Now() + static_cast<uint64_t>(seconds * machine::kPitHz);
    while (m.Now() < until) m.Idle();
}

// A machine whose mixed sound is captured from now on.
class SoundPc {
public:
    explicit SoundPc(const host::Options& o = Quiet()) : pc_(machine::MachineType::Vga, o) {
        mixer_ = &pc_.devices().mixer();
        if (mixer_) mixer_->SetSink(&capture_);
    }
    ~SoundPc() {
        if (mixer_) mixer_->SetSink(nullptr);
    }
    machine::Machine& m() { return pc_.m(); }
    harness::Pc& pc() { return pc_; }
    machine::Mixer* mixer() { return mixer_; }
    void Out(uint16_t port, uint8_t value) { pc_.m().Out(port, value); }
    uint8_t In(uint16_t port) { return pc_.m().In(port); }
    // Renders `seconds` of sound from now and answers those frames alone.
    Capture Record(double seconds) {
        mixer_->Flush();
        const size_t first = capture_.Frames();
        RunFor(pc_.m(), seconds);
        mixer_->Flush();
        Capture part;
        const size_t frames = static_cast<size_t>(seconds * machine::kAudioRate);
        part.samples.assign(capture_.samples.begin() + static_cast<std::ptrdiff_t>(first * 2),
                            capture_.samples.begin() + static_cast<std::ptrdiff_t>((first + frames) * 2));
        return part;
    }

    // Every frame rendered since the capture began.
    const Capture& All() const { return capture_; }
    // Lets a stopped wave go: the output stage's DC block brings the last
    // level back to silence over a few time constants of its 10 Hz pole.
    void Settle() { Record(0.25); }

private:
    harness::Pc pc_;
    machine::Mixer* mixer_ = nullptr;
    Capture capture_;
};

// Rising zero crossings of one side: the frequency of a plain tone times
// the length of the capture in seconds.
inline int RisingCrossings(const Capture& c, int side = 0) {
    int count = 0;
    int last = 0;
    for (size_t i = 0; i < c.Frames(); ++i) {
        const int v = c.At(i, side);
        if (v == 0) continue;
        const int sign = v > 0 ? 1 : -1;
        if (last < 0 && sign > 0) ++count;
        last = sign;
    }
    return count;
}

inline int Peak(const Capture& c, int side = 0) {
    int peak = 0;
    for (size_t i = 0; i < c.Frames(); ++i) peak = std::max(peak, std::abs(static_cast<int>(c.At(i, side))));
    return peak;
}

inline double Rms(const Capture& c, int side = 0) {
    double sum = 0;
    for (size_t i = 0; i < c.Frames(); ++i) sum += static_cast<double>(c.At(i, side)) * c.At(i, side);
    return c.Frames() ? std::sqrt(sum / static_cast<double>(c.Frames())) : 0.0;
}

}  // namespace soundprobe
