// SPDX-License-Identifier: MIT
// The sound of the virtual PC: every sound device is a source that the
// mixer renders in step with emulated time, at a fixed host rate, into one
// stereo 16-bit stream handed to an audio sink.
//
// Sample n of the stream stands for emulated time n * kPitHz / kAudioRate.
// A device calls Update(Now()) before it changes what it sounds, so every
// change is heard from the sample it falls in; the mixer also renders at
// every timer period (Advance).  With the virtual clock the stream is exact.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/machine.h"

namespace machine {

constexpr uint32_t kAudioRate = 48000;  // host frames a second, stereo 16-bit

// The first frame at or after emulated time t (in timer clocks).
constexpr uint64_t FrameAt(uint64_t t) { return (t * kAudioRate + kPitHz - 1) / kPitHz; }
// Emulated time of frame n, in timer clocks (fractional).
inline double FrameTime(uint64_t n) { return static_cast<double>(n) * kPitHz / kAudioRate; }

// The average of a unit square wave (+1 over the first half of each period,
// -1 over the second) between phases p0 and p1 (in periods, p1 > p0): the
// box-filtered value of one output sample, which keeps high tones from
// folding back into audible ones.
double SquareAverage(double p0, double p1);

// Where the mixed stream goes (the loudspeaker, a WAV file, a test).
class AudioSink {
public:
    virtual ~AudioSink() = default;
    // `frames` stereo frames, left then right, interleaved.
    virtual void Write(const int16_t* samples, size_t frames) = 0;
    // No more frames will come (flush, write headers).  Called once.
    virtual void Close() {}
};

// One device's contribution to the mix.  A device model and the mixer go
// with their machine; a source that goes earlier removes itself.
class SoundSource {
public:
    virtual ~SoundSource() = default;
    // Adds frames first .. first + count - 1 to `mix` (left, right
    // interleaved, in 16-bit sample units).
    virtual void Render(int32_t* mix, size_t count, uint64_t first) = 0;
};

class Mixer : public Clocked {
public:
    explicit Mixer(Machine& m);
    void Advance(uint64_t now) override;

    void AddSource(SoundSource* s);
    void RemoveSource(SoundSource* s);
    // Without a sink nothing is rendered and time just passes.
    void SetSink(AudioSink* sink);
    bool HasSink() const { return sink_ != nullptr; }
    // Renders every source up to emulated time `now`.
    void Update(uint64_t now);
    // Renders up to the machine's present and hands every frame to the sink.
    void Flush();

private:
    void Emit();

    Machine& m_;
    std::vector<SoundSource*> sources_;
    AudioSink* sink_ = nullptr;
    uint64_t rendered_ = 0;
    std::vector<int32_t> mix_;
    std::vector<int16_t> out_;  // frames rendered, not yet handed to the sink
};

}  // namespace machine
