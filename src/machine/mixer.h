// SPDX-License-Identifier: MIT
// The sound of the virtual PC: every sound device is a source that the
// mixer renders in step with emulated time, at a fixed host rate, into one
// stereo 16-bit stream handed to an audio sink.  The sum passes a DC block
// (the coupling capacitors of the line output: a high-pass of 10 Hz) and
// the host's volume.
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

// The output of a chip whose level jumps (a square or noise wave): the chip
// says when its level steps to a new value, and every step is spread over a
// short band-limited kernel (kStepTaps frames from the step on), so the wave
// holds nothing above the audio band that could fold back into it.
constexpr int kStepTaps = 32;

class StepWave {
public:
    StepWave();
    // A source's Render begins here, with its first frame.  After a gap in
    // the frames rendered the steps before it take effect at once.
    void Begin(uint64_t first);
    // From fractional frame `frame` on, the level is `level`.  Steps come in
    // time order, within the frames of this Render or later.
    void Set(double frame, double level);
    // The level set last.
    double Level() const { return target_; }
    // Adds the next `count` frames to `mix`, times `left` and `right`.
    void Render(int32_t* mix, size_t count, double left, double right);

private:
    static constexpr size_t kRing = 2048;  // a power of two above a chunk and the kernel
    std::vector<double> ring_;             // the level's change in each frame to come
    uint64_t base_ = 0;                    // the frame the ring starts with
    uint64_t busyUntil_ = 0;               // the first frame after the last step's kernel
    double target_ = 0;                    // the level after every step so far
    double level_ = 0;                     // the level of the last frame rendered
};

// The fractional frame of emulated time t (in timer clocks).
inline double FrameOf(double t) { return t * kAudioRate / kPitHz; }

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
    void Update(uint64_t now) {
        // Without a sink the sound goes nowhere: nothing is rendered (SetSink
        // starts the count where the sink comes in).
        if (sink_) RenderTo(now);
    }
    // Renders up to the machine's present and hands every frame to the sink.
    void Flush();
    // The host's volume, 0 (silent) to 100 (the full level); frames from
    // the present on have it.
    void SetVolume(int percent);
    int Volume() const { return volume_; }
    Machine& machine() { return m_; }

private:
    void RenderTo(uint64_t now);
    void Emit();

    Machine& m_;
    std::vector<SoundSource*> sources_;
    AudioSink* sink_ = nullptr;
    uint64_t rendered_ = 0;
    std::vector<int32_t> mix_;
    std::vector<int16_t> out_;  // frames rendered, not yet handed to the sink
    struct DcBlock {
        double in = 0, out = 0;
    } dc_[2];
    int volume_ = 100;
    double gain_ = 1;
};

}  // namespace machine
