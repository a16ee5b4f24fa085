// SPDX-License-Identifier: MIT
// The loudspeaker (SDL audio) and WAV files.
#include "host/output/audio_out.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include "host/libs/sdl.h"
#include "host/output/output_file.h"

namespace host {

namespace {

using machine::kAudioRate;

// ---- SDL audio ----------------------------------------------------------------
//
// The main flow renders as emulated time passes (at every port write and
// timer period, 240 times a second during play) and pushes the frames into
// the ring; the callback pulls 256 frames at a time.  About 12 ms stay
// queued: the host's clock and the sound card's drift apart slowly, so a
// frame is left out or played twice now and then to hold the queue there.
// Playing starts, and starts again after the ring ran dry, once 12 ms are
// queued; more than 35 ms queued (the main flow was held up and caught up
// at once) drops the oldest frames of the new block.  So the delay from a
// port write to the loudspeaker stays under 40 ms.  The callback never
// waits: a dry ring plays the last frame on.
//
// Silence costs nothing: once 0.1 s of frames in a row have been silent (every
// sample within two steps of 0) the callback sleeps until sound comes, and
// with it the device's thread; the device, given nothing, plays silence.  The
// silent frames that come meanwhile are dropped.  The first frames that
// sound are queued behind enough silence to make up the usual 12 ms and wake
// the callback, so they are heard after the same delay as ever.

constexpr size_t kRingFrames = 4096;  // a power of two
constexpr size_t kDeviceFrames = 256;
constexpr size_t kStartFrames = kAudioRate * 12 / 1000;
constexpr double kSlackFrames = kAudioRate * 2 / 1000.0;
constexpr size_t kMostFrames = kAudioRate * 35 / 1000;
constexpr int kQuietLevel = 2;
constexpr size_t kSleepFrames = kAudioRate / 10;

class SdlAudio : public machine::AudioSink {
public:
    explicit SdlAudio(std::function<void(bool)> onQuiet) : onQuiet_(std::move(onQuiet)) {}

    bool Open() {
        if (!libs::Have(libs::Lib::Sdl)) {
            std::fprintf(stderr, "zubi: no sound: cannot load %s\n", libs::WhyNot(libs::Lib::Sdl).c_str());
            return false;
        }
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            std::fprintf(stderr, "zubi: no sound: %s\n", SDL_GetError());
            return false;
        }
        initialised_ = true;
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(kAudioRate);
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = kDeviceFrames;
        want.callback = &SdlAudio::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) {
            std::fprintf(stderr, "zubi: no sound: %s\n", SDL_GetError());
            return false;
        }
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    ~SdlAudio() override { Close(); }

    void Write(const int16_t* samples, size_t frames) override {
        if (frames == 0) return;
        const bool quiet =
            std::all_of(samples, samples + frames * 2, [](int16_t s) { return std::abs(s) <= kQuietLevel; });
        if (sleeping_) {
            if (quiet) return;
            Wake();
        }
        quietFrames_ = quiet ? quietFrames_ + frames : 0;
        Queue(samples, frames);
        if (quietFrames_ >= kSleepFrames) Sleep();
    }

    void Close() override {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        wake_.notify_one();
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        device_ = 0;
        if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        initialised_ = false;
    }

private:
    void Queue(const int16_t* samples, size_t frames) {
        const size_t head = head_.load(std::memory_order_relaxed);
        const size_t queued = head - tail_.load(std::memory_order_acquire);
        level_ += (static_cast<double>(queued) - level_) / 64;  // over about a quarter second
        size_t extra = 0;
        if (level_ > kStartFrames + kSlackFrames && frames > 1) --frames;
        else if (level_ < kStartFrames - kSlackFrames) extra = 1;
        const size_t room = queued >= kMostFrames ? 0 : kMostFrames - queued;
        if (frames + extra > room) {
            const size_t cut = std::min(frames, frames + extra - room);
            samples += cut * 2;
            frames -= cut;
            extra = 0;
        }
        for (size_t i = 0; i < frames + extra; ++i) {
            const size_t from = std::min(i, frames - 1) * 2;
            const size_t at = ((head + i) & (kRingFrames - 1)) * 2;
            ring_[at] = samples[from];
            ring_[at + 1] = samples[from + 1];
        }
        head_.store(head + frames + extra, std::memory_order_release);
    }

    void Sleep() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            asleep_.store(true, std::memory_order_relaxed);
        }
        sleeping_ = true;
        if (onQuiet_) onQuiet_(true);
    }

    // The callback is asleep (or about to be): what it has not played of the
    // silence before is topped up to the usual queue, and the sound follows.
    void Wake() {
        const size_t head = head_.load(std::memory_order_relaxed);
        const size_t queued = head - tail_.load(std::memory_order_acquire);
        for (size_t i = queued; i < kStartFrames; ++i) {
            const size_t at = ((head + i - queued) & (kRingFrames - 1)) * 2;
            ring_[at] = ring_[at + 1] = 0;
        }
        head_.store(head + (queued < kStartFrames ? kStartFrames - queued : 0), std::memory_order_release);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            asleep_.store(false, std::memory_order_relaxed);
        }
        wake_.notify_one();
        sleeping_ = false;
        quietFrames_ = 0;
        if (onQuiet_) onQuiet_(false);
    }

    static void Callback(void* self, Uint8* stream, int len) {
        static_cast<SdlAudio*>(self)->Pull(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / 4);
    }

    void Pull(int16_t* out, size_t frames) {
        if (asleep_.load(std::memory_order_relaxed)) {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return !asleep_.load(std::memory_order_relaxed) || closing_; });
        }
        const size_t tail = tail_.load(std::memory_order_relaxed);
        const size_t queued = head_.load(std::memory_order_acquire) - tail;
        if (!playing_ && queued >= kStartFrames) playing_ = true;
        size_t n = playing_ ? std::min(queued, frames) : 0;
        for (size_t i = 0; i < n; ++i) {
            const size_t at = ((tail + i) & (kRingFrames - 1)) * 2;
            last_[0] = ring_[at];
            last_[1] = ring_[at + 1];
            out[2 * i] = last_[0];
            out[2 * i + 1] = last_[1];
        }
        tail_.store(tail + n, std::memory_order_release);
        if (n < frames) {
            playing_ = false;  // ran dry: wait for the ring to fill again
            for (; n < frames; ++n) {
                out[2 * n] = last_[0];
                out[2 * n + 1] = last_[1];
            }
        }
    }

    SDL_AudioDeviceID device_ = 0;
    bool initialised_ = false;
    std::vector<int16_t> ring_ = std::vector<int16_t>(kRingFrames * 2);
    std::atomic<size_t> head_{0}, tail_{0};
    double level_ = 0;      // the main flow's running average of the queue
    bool playing_ = false;  // the callback's own
    int16_t last_[2] = {0, 0};
    // Sleeping in silence: the main flow's view, and the callback's.
    std::function<void(bool)> onQuiet_;
    size_t quietFrames_ = 0;  // silent frames in a row
    bool sleeping_ = false;
    std::atomic<bool> asleep_{false};
    bool closing_ = false;  // guarded by mutex_
    std::mutex mutex_;
    std::condition_variable wake_;
};

// ---- WAV files ---------------------------------------------------------------

void PutLe(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

class WavFile : public machine::AudioSink {
public:
    bool Open(const std::string& path) {
        if (!out_.Open(path)) return false;
        const std::string header = WavHeader(0);
        out_.Write(header.data(), header.size());
        return true;
    }
    ~WavFile() override { Close(); }

    void Write(const int16_t* samples, size_t frames) override {
        // The file holds little-endian samples, as this host does.
        out_.Write(samples, frames * 4);
        bytes_ += frames * 4;
    }

    void Close() override {
        // A RIFF chunk holds at most 4 GiB; a longer recording keeps its
        // first 4 GiB in the header's count.  A pipe keeps the header of
        // an empty recording, as it cannot be gone back to.
        const uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(bytes_, 0xFFFFFFFFu - 36));
        const std::string header = WavHeader(data);
        if (out_.Rewind(0)) out_.Write(header.data(), header.size());
        out_.Close();
    }

private:
    OutputFile out_;
    uint64_t bytes_ = 0;
};

}  // namespace

std::string WavHeader(uint32_t dataBytes) {
    std::string h = "RIFF";
    PutLe(h, 36 + dataBytes, 4);
    h += "WAVEfmt ";
    PutLe(h, 16, 4);  // format chunk size
    PutLe(h, 1, 2);   // PCM
    PutLe(h, 2, 2);   // channels
    PutLe(h, kAudioRate, 4);
    PutLe(h, kAudioRate * 4, 4);  // bytes a second
    PutLe(h, 4, 2);               // bytes a frame
    PutLe(h, 16, 2);              // bits a sample
    h += "data";
    PutLe(h, dataBytes, 4);
    return h;
}

std::unique_ptr<machine::AudioSink> OpenSdlAudio(std::function<void(bool)> onQuiet) {
    auto audio = std::make_unique<SdlAudio>(std::move(onQuiet));
    if (!audio->Open()) return nullptr;
    return audio;
}

std::unique_ptr<machine::AudioSink> OpenWavFile(const std::string& path) {
    auto wav = std::make_unique<WavFile>();
    if (!wav->Open(path)) return nullptr;
    return wav;
}

}  // namespace host
