// SPDX-License-Identifier: MIT
// The General MIDI synthesiser standing in for an MT-32: how it tells from
// the bytes that the program plays an MT-32, and what it then does with the
// MT-32's program numbers, bend range and display messages.
#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "host/run/session.h"
#include "harness/sound_probe.h"

namespace soundprobe {
namespace {

constexpr const char* kTimGm = "/usr/share/sounds/sf2/TimGM6mb.sf2";

using Bytes = std::vector<uint8_t>;

// What the synthesiser plays for `before` and then `notes`.  The interface
// sends a byte at a time, so `before` is padded in front to the same length
// in every stream with active-sensing bytes (which the synthesiser ignores):
// the notes then begin at the same time.
Capture Synth(const Bytes& before, const Bytes& notes) {
    constexpr size_t kBefore = 64;
    host::Options o = Quiet();
    o.midi = host::MidiKind::Synth;
    o.midiTarget = kTimGm;
    SoundPc pc(o);
    for (size_t i = before.size(); i < kBefore; ++i) pc.Out(0x330, 0xFE);
    for (uint8_t b : before) pc.Out(0x330, b);
    for (uint8_t b : notes) pc.Out(0x330, b);
    Capture c = pc.Record(0.5);
    return c;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A program for a General MIDI set begins as the game's does: the bend range
// of its channels (here 12 semitones, as an MT-32's, on channels 4 and 5).
const Bytes kBendRange = {0xB4, 100, 0, 0xB4, 101, 0, 0xB4, 6, 12, 0xB4, 38, 0, 0xB4, 100, 127, 0xB4, 101, 127,
                          0xB5, 100, 0, 0xB5, 101, 0, 0xB5, 6, 12, 0xB5, 38, 0, 0xB5, 100, 127, 0xB5, 101, 127};
// The MT-32's display text, as the game's title sends it.
const Bytes kDisplay = {0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 'Z', 'U', 0x1A, 0xF7};
// Notes off on a channel, as the game's start sends them first.
const Bytes kNotesOff = {0xB4, 123, 0};
// Whistle 1 (MT-32 108) and Syn Bass 1 (28), bent up as far as they go, as
// an MT-32 program plays them; and their General MIDI neighbours, the
// ocarina (79) and Synth Bass 1 (38).
const Bytes kMt32Notes = {0xC5, 108, 0xC4, 28, 0xE5, 0x7F, 0x7F, 0x95, 81, 127, 0x94, 45, 127};
const Bytes kGmNotes = {0xC5, 79, 0xC4, 38, 0xE5, 0x7F, 0x7F, 0x95, 81, 127, 0x94, 45, 127};

struct StreamCase {
    const char* what;
    Bytes before;  // what comes before kMt32Notes
    Bytes after;   // and after them
    bool mt32;     // played as an MT-32's: each preset as its neighbour
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.what; }

class Mt32OnTheSynthesiser : public ::testing::TestWithParam<StreamCase> {};

TEST_P(Mt32OnTheSynthesiser, TellsAnMt32ProgramByWhatItSends) {
    if (!std::filesystem::exists(kTimGm)) GTEST_SKIP() << kTimGm << " is not installed";
    const Capture gm = Synth(kBendRange, kGmNotes);
    const Capture untranslated = Synth(kBendRange, kMt32Notes);
    ASSERT_GT(Rms(gm), 100);
    ASSERT_NE(untranslated.samples, gm.samples);
    const Capture played = Synth(GetParam().before, Join({kMt32Notes, GetParam().after}));
    EXPECT_EQ(played.samples, GetParam().mt32 ? gm.samples : untranslated.samples) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Streams, Mt32OnTheSynthesiser,
                         ::testing::Values(StreamCase{"program changes first", {}, {}, true},
                                           StreamCase{"notes off, then program changes", kNotesOff, {}, true},
                                           StreamCase{"the display first", kDisplay, {}, true},
                                           StreamCase{"the display later", {}, kDisplay, true},
                                           StreamCase{"the bend range first", kBendRange, {}, false},
                                           StreamCase{"the bend range, notes off and the display first",
                                                      Join({kBendRange, kNotesOff, kDisplay}),
                                                      {},
                                                      false}),
                         [](const ::testing::TestParamInfo<StreamCase>& info) {
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

}  // namespace
}  // namespace soundprobe
