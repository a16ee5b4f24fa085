// SPDX-License-Identifier: MIT
#include "machine/mixer.h"

#include <algorithm>
#include <cmath>

namespace machine {

namespace {

constexpr size_t kChunkFrames = 512;   // rendered at once
constexpr size_t kHoldFrames = 1024;   // handed on at once between timer periods

// The integral of the unit square wave from 0 to p: a triangle of height 1/2.
double SquareIntegral(double p) {
    const double u = p - std::floor(p);
    return u < 0.5 ? u : 1.0 - u;
}

}  // namespace

double SquareAverage(double p0, double p1) {
    return (SquareIntegral(p1) - SquareIntegral(p0)) / (p1 - p0);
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
    sink_ = sink;
}

void Mixer::Update(uint64_t now) {
    const uint64_t target = FrameAt(now);
    if (target <= rendered_) return;
    if (!sink_) {
        rendered_ = target;
        return;
    }
    while (rendered_ < target) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(target - rendered_, kChunkFrames));
        std::fill_n(mix_.begin(), n * 2, 0);
        for (SoundSource* s : sources_) s->Render(mix_.data(), n, rendered_);
        for (size_t i = 0; i < n * 2; ++i)
            out_.push_back(static_cast<int16_t>(std::clamp(mix_[i], -32768, 32767)));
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
