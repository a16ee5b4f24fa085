// SPDX-License-Identifier: MIT
// The page's ends of the virtual PC's sound: the mixed stream of the chips
// to the page's AudioWorklet, and the MIDI interface's bytes to the page,
// which plays them on its synthesiser or sends them to a Web MIDI output.
#include <emscripten.h>

#include <vector>

#include "host/web.h"

namespace host::web {

namespace {

// Frames handed to the worklet at once: about 21 ms, so that the page posts
// some fifty messages a second, not one a timer period.
constexpr size_t kPostFrames = 1024;

class PageAudio : public machine::AudioSink {
public:
    void Write(const int16_t* samples, size_t frames) override {
        held_.insert(held_.end(), samples, samples + frames * 2);
        if (held_.size() >= kPostFrames * 2) Post();
    }
    void Close() override { Post(); }

private:
    void Post() {
        if (held_.empty()) return;
        EM_ASM({ Zubi.audio(HEAP16.subarray($0 >> 1, ($0 >> 1) + $1)); }, held_.data(), held_.size());
        held_.clear();
    }
    std::vector<int16_t> held_;
};

class PageMidi : public machine::MidiSink {
public:
    void Byte(uint8_t byte) override { EM_ASM({ Zubi.midi($0); }, byte); }
};

}  // namespace

std::unique_ptr<machine::AudioSink> OpenPageAudio() {
    if (!EM_ASM_INT({ return Zubi.hasAudio() ? 1 : 0; })) return nullptr;
    return std::make_unique<PageAudio>();
}

std::unique_ptr<machine::MidiSink> OpenPageMidi() { return std::make_unique<PageMidi>(); }

}  // namespace host::web
