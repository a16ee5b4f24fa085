// SPDX-License-Identifier: MIT
// The page's ends of the virtual PC's sound: the mixed stream of the chips
// to the page's AudioWorklet, and the MIDI interface's messages to the page,
// which plays them on its synthesiser or sends them to a Web MIDI output.
#include "host/web/web_sound.h"

#include <vector>

#include "host/output/midi_parser.h"
#include "host/output/mt32_map.h"
#include "host/web/web_page.h"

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
        page::Audio(held_.data(), held_.size());
        held_.clear();
    }
    std::vector<int16_t> held_;
};

class PageMidi : public machine::MidiSink {
public:
    explicit PageMidi(const machine::Machine& m) : m_(m) {}

    void Byte(uint8_t byte) override {
        MidiParser::Message msg{};
        const int got = parser_.Feed(byte, msg);
        if (got == 0) return;
        // What the page's synthesiser plays instead, as the native one does.
        const bool nowMt32 = got == 1 ? watch_.Channel(msg) : watch_.Sysex(parser_.Sysex());
        int standIn = page::kAsItIs;
        if (watch_.Mt32() || nowMt32) {
            if (got == 1 && (msg.status & 0xF0) == 0xC0) standIn = kMt32ToGm[msg.data1 & 0x7F];
            if (got == 2 && ForMt32(parser_.Sysex())) standIn = page::kSkip;
        }
        message_.clear();
        if (got == 1) {
            message_ = {msg.status, msg.data1, msg.data2};
            message_.resize(MidiParser::Size(msg));
        } else {
            message_.push_back(0xF0);
            message_.insert(message_.end(), parser_.Sysex().begin(), parser_.Sysex().end());
            message_.push_back(0xF7);
        }
        page::Midi(message_.data(), message_.size(), static_cast<double>(machine::ClocksToNs(m_.Now())) / 1e6, standIn);
    }

private:
    const machine::Machine& m_;
    MidiParser parser_;
    Mt32Watch watch_;
    std::vector<uint8_t> message_;
};

}  // namespace

// The sink is there from the start: the page's sound comes on at the
// player's first gesture, and until then (or where the browser gives none)
// the page drops what it is given.
std::unique_ptr<machine::AudioSink> OpenPageAudio() { return std::make_unique<PageAudio>(); }

std::unique_ptr<machine::MidiSink> OpenPageMidi(const machine::Machine& m) { return std::make_unique<PageMidi>(m); }

}  // namespace host::web
