// SPDX-License-Identifier: MIT
// The General MIDI synthesiser standing in for an MT-32: which switches
// make the program play an MT-32, and what the synthesiser then does with
// the MT-32's program numbers and display messages.
#include <filesystem>

#include "host/session.h"
#include "host/sound_outputs.h"
#include "harness/sound_probe.h"

namespace soundprobe {
namespace {

struct TailCase {
    const char* tail;
    bool mt32;
};

class Mt32Switch : public ::testing::TestWithParam<TailCase> {};

TEST_P(Mt32Switch, TheFirstMidiSwitchOfTheProgramsOrderDecides) {
    EXPECT_EQ(host::Mt32Chosen(GetParam().tail), GetParam().mt32) << GetParam().tail;
}

INSTANTIATE_TEST_SUITE_P(
    Tails, Mt32Switch,
    ::testing::Values(TailCase{"/mt32", true}, TailCase{"/MT32:332", true}, TailCase{"/adlib /mt32", true},
                      TailCase{"/mt32 /gm", true},     // MT-32 ranks above General MIDI
                      TailCase{"/mt32 /midi", false},  // and below Custom MIDI
                      TailCase{"/mt32:231 /gm", false},  // no port of the list: not a switch
                      TailCase{"/mt32x", false}, TailCase{"/gm", false}, TailCase{"", false}));

constexpr const char* kTimGm = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// What the synthesiser plays for `bytes`, the program's switches `tail`.
Capture Synth(const std::string& tail, std::initializer_list<uint8_t> bytes) {
    host::Options o = Quiet();
    o.midi = host::MidiKind::Synth;
    o.midiTarget = kTimGm;
    o.commandTail = tail;
    SoundPc pc(o);
    for (uint8_t b : bytes) pc.Out(0x330, b);
    Capture c = pc.Record(0.5);
    return c;
}

TEST(Mt32OnTheSynthesiser, PlaysEachPresetAsItsGeneralMidiNeighbour) {
    if (!std::filesystem::exists(kTimGm)) GTEST_SKIP() << kTimGm << " is not installed";
    // Whistle 1 (MT-32 108) is the ocarina (GM 79); Syn Bass 1 (28) is
    // Synth Bass 1 (38); the display text goes nowhere.
    const Capture mt32 = Synth("/mt32", {0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 'Z', 'U', 0x1A, 0xF7,
                                         0xC5, 108, 0x95, 81, 127, 0xC4, 28, 0x94, 45, 127});
    const Capture gm = Synth("/gm", {0xC5, 79, 0x95, 81, 127, 0xC4, 38, 0x94, 45, 127});
    const Capture untranslated = Synth("/gm", {0xC5, 108, 0x95, 81, 127, 0xC4, 28, 0x94, 45, 127});
    ASSERT_GT(Rms(gm), 100);
    EXPECT_EQ(mt32.samples, gm.samples);
    EXPECT_NE(untranslated.samples, gm.samples);
}

}  // namespace
}  // namespace soundprobe
