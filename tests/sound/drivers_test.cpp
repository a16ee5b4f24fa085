// SPDX-License-Identifier: MIT
// PlayTone on every tone device, the speaker's priorities, the AdLib
// registers, and the start and stop of each device, as port writes.
#include <gtest/gtest.h>

#include "sound_fixture.h"

namespace {

using namespace sound;
using soundtest::From;
using soundtest::UseDevice;
using Regs = std::vector<std::pair<uint8_t, uint8_t>>;
using Bytes = std::vector<uint8_t>;
// Casts both ints to bytes, so an expected pair has the same type as the pairs in Regs. A value
// above 255 would lose its high bits here.
std::pair<uint8_t, uint8_t> R(int reg, int value) { return {uint8_t(reg), uint8_t(value)}; }

// The steps share one speaker state and build on one another, so their order matters. Each
// PlayTone changes the request of one channel, and the divisor read afterwards belongs to the
// channel that wins among all the requests made so far. A divisor of 0 stands for a speaker that
// is off.
TEST(Speaker, TheChannelOfHighestPriorityHoldsTheOneVoice) {
    harness::Pc pc;
    pc.Run([&] {
        UseDevice(kSpeaker, 0x61);
        StartSound();
        struct Step {
            uint8_t channel;
            uint16_t frequency, priority, divisor;
        };
        const Step steps[] = {
            {0, 440, 0, 2711},  // alone: 1,193,181 div 440
            {1, 300, 1, 3977},  // the higher priority takes the voice
            {1, 0, 0, 2711},    // silenced: back to channel 0
            {0, 0, 0, 0},       // nothing asks: off
            {1, 500, 0, 0},     // a tie with the silent channel 0 goes to channel 0
            {2, 600, 2, 1988}, {0, 700, 5, 1704},
        };
        // The last two steps show a takeover by priority alone: channel 2 at priority 2 gives
        // 1,193,181 div 600 = 1988, then channel 0 at priority 5 gives 1,193,181 div 700 = 1704.
        for (const Step& s : steps) {
            PlayTone(s.channel, s.frequency, 15, s.priority);
            EXPECT_EQ(soundtest::SpeakerDivisor(pc.host()), s.divisor)
                << "channel " << int(s.channel) << " at " << s.frequency;
        }
    });
}

// One tone costs exactly four port writes: port 0x61 first, then the timer's mode byte and the two
// halves of the divisor. Bits 0 and 1 of port 0x61 are the gate of timer channel 2 and the
// speaker's data line, and both must be set for a tone to be heard.
TEST(Speaker, ATonePrograms61ThenTimerChannelTwo) {
    harness::Pc pc;
    pc.Run([&] {
        UseDevice(kSpeaker, 0x61);
        const auto s = From(pc.host());
        PlayTone(0, 440, 0, 0);  // volume 0 sounds like any other
        // The count is asserted, not just expected, because the lines below index into the
        // captured writes.
        ASSERT_EQ(s.writes().size() - s.from, 4u);
        EXPECT_EQ(s.writes()[s.from].port, 0x61);
        EXPECT_EQ(s.writes()[s.from].value & 3, 3);
        // 0xB6 selects timer channel 2, low byte then high byte, as a square wave. The divisor
        // must follow in that order: 0x97 + 0x0A * 256 = 151 + 2560 = 2711.
        EXPECT_EQ(s.To(0x43), Bytes({0xB6}));
        EXPECT_EQ(s.To(0x42), Bytes({0x97, 0x0A}));  // 2711
        // A fresh capture separates the stop from the tone. Stopping has to end with both speaker
        // bits clear and must leave the timer's divisor alone.
        const auto off = From(pc.host());
        StopSound();
        ASSERT_FALSE(off.To(0x61).empty());
        EXPECT_EQ(off.To(0x61).back() & 3, 0);
        EXPECT_TRUE(off.To(0x42).empty());
    });
}

// Each tone is three bytes: a latch byte with the voice and the low four bits of the divider, a
// byte with the upper six bits, and the voice's attenuation, which is 15 minus the volume. For 440
// Hz the divider 254 is 0xFE, hence 0x8E and 0x0F, then 0x90 for no attenuation. Silence is
// divider 0 with attenuation 15, so voice 2 gets 0xC0, 0x00, 0xDF.
TEST(Tandy, ToneAndSilenceBytesAtC0) {
    harness::Pc pc;
    pc.Run([&] {
        UseDevice(kTandy, 0xC0);
        auto s = From(pc.host());
        PlayTone(0, 440, 15, 0);  // divider 254, loudest
        PlayTone(2, 0, 0, 0);
        PlayTone(1, 880, 10, 0);  // divider 127, attenuation 5
        EXPECT_EQ(s.To(0xC0), Bytes({0x8E, 0x0F, 0x90, 0xC0, 0x00, 0xDF, 0xAF, 0x07, 0xB5}));
    });
}

// A tone takes five register writes in a fixed order: octave, amplitude, frequency, then the two
// enables. Two channels share one octave register, so the driver keeps the last value in
// CmsOctaveShadow and changes just its own nibble; otherwise a note on one channel would shift the
// octave of its neighbour.
TEST(Cms, NotesOctavesAndSilenceOnChipZero) {
    harness::Pc pc;
    pc.Run([&] {
        UseDevice(kCms, 0x220);
        auto s = From(pc.host());
        PlayTone(0, 440, 11, 0);  // octave 3, table index 102: note 227
        Regs r = soundtest::CmsRegisters(s, 0x220);
        ASSERT_EQ(r.size(), 5u);
        EXPECT_EQ(r[0], R(0x10, 0x03));
        // Volume 11 goes into both nibbles, which are the left and right amplitude: 0xB gives
        // 0xBB.
        EXPECT_EQ(r[1], R(0x00, 0xBB));
        EXPECT_EQ(r[2], R(0x08, 227));
        EXPECT_EQ(r[3].first, 0x14);
        // The mask limits the check to the enable bit of channel 0; the other bits of this
        // register are left open.
        EXPECT_EQ(r[3].second & 0x01, 0x01);
        EXPECT_EQ(r[4], R(0x1C, 0x01));

        // Channel 1 shares octave register 0x10 (high nibble).
        s = From(pc.host());
        PlayTone(1, 7823, 15, 0);  // the highest tone: octave 7, 977 Hz
        r = soundtest::CmsRegisters(s, 0x220);
        // Octave 7 in the high nibble joins the 3 that channel 0 left in the low one, giving 0x73.
        EXPECT_EQ(r[0], R(0x10, 0x73));
        EXPECT_EQ(r[1], R(0x01, 0xFF));
        EXPECT_EQ(r[2], R(0x09, 255));
        EXPECT_EQ(CmsOctaveShadow[0], 0x73);

        // Three ways to silence channel 1: a tone too low, one just past the highest 7823 Hz, and
        // volume 0. In each case its nibble of the octave register goes to 0 while the 3 of
        // channel 0 stays, so 0x73 becomes 0x03.
        for (auto [f, v] : {std::pair<uint16_t, uint8_t>{31, 11}, {7824, 11}, {440, 0}}) {
            s = From(pc.host());
            PlayTone(1, f, v, 0);
            r = soundtest::CmsRegisters(s, 0x220);
            EXPECT_EQ(r[0], R(0x10, 0x03)) << f;
            EXPECT_EQ(r[1], R(0x01, 0x00)) << f;
            EXPECT_EQ(r[2], R(0x09, 0)) << f;
        }
        EXPECT_TRUE(soundtest::CmsRegisters(From(pc.host()), 0x222).empty());
    });
}

// The low eight bits of the F-number go to 0xA0 plus the channel; 0xB0 plus the channel takes the
// key-on bit 0x20, the block shifted left by two and the top two F-number bits. For 440 Hz, 293 is
// 0x125, so the bytes are 0x25 and 0x20 + 5 * 4 + 1 = 0x35.
TEST(Adlib, FrequenciesBecomeFNumberAndBlock) {
    harness::Pc pc;
    pc.Run([&] {
        UseDevice(kAdlib, 0x388);
        struct Case {
            uint8_t channel;
            uint16_t frequency;
            uint8_t volume;
            Regs regs;
        };
        // Volume matters here just as zero or not zero: 32 Hz at volume 1 still sets key-on. The
        // silent cases write the 0xB0 register alone, without touching the F-number's low byte.
        const Case cases[] = {
            {0, 440, 11, {{0xA0, 0x25}, {0xB0, 0x35}}},   // 293 at block 5
            {0, 1760, 11, {{0xA0, 0x4A}, {0xB0, 0x3A}}},  // 586 at block 6
            {1, 32, 1, {{0xA1, 0x15}, {0xB1, 0x34}}},
            {2, 6143, 15, {{0xA2, 0xFF}, {0xB2, 0x3F}}},  // 1023 at block 7
            {2, 7000, 15, {{0xA2, 0xFF}, {0xB2, 0x3F}}},  // beyond block 7: its highest tone
            {1, 31, 15, {{0xB1, 0x00}}},
            {1, 7824, 15, {{0xB1, 0x00}}},
            {0, 440, 0, {{0xB0, 0x00}}},
            {0, 0, 0, {{0xB0, 0x00}}},
        };
        for (const Case& c : cases) {
            const auto s = From(pc.host());
            PlayTone(c.channel, c.frequency, c.volume, 0);
            EXPECT_EQ(soundtest::AdlibRegisters(s), c.regs) << c.frequency << " Hz";
        }
    });
}

// Counts the reads of the AdLib status port.
struct StatusCounter : machine::PortDevice {
    int reads = 0;
    uint8_t In(uint16_t port) override {
        // The comparison adds 1 or 0. Port 0x389 is mapped to this device too, but reads of it do
        // not count.
        reads += port == 0x388;
        return 0;
    }
    void Out(uint16_t, uint8_t) override {}
};

// The chip needs time after the register number and longer after the data, and reading the status
// port supplies that delay. The customary waits are 6 and 35 reads; the test checks their sum of
// 41 and the order of the two writes.
TEST(Adlib, EveryRegisterWriteWaitsFortyOneStatusReads) {
    host::Options options;
    // The machine is built without its AdLib card so that the counter can answer at the card's
    // ports.
    options.cards.Without(machine::Card::Adlib);
    harness::Pc pc(machine::MachineType::Vga, options);
    StatusCounter counter;
    pc.m().Map(0x388, 0x389, &counter);
    pc.Run([&] {
        UseDevice(kAdlib, 0x388);
        const auto s = From(pc.host());
        AdlibWrite(0xB3, 0x2A);
        EXPECT_EQ(counter.reads, 41);
        ASSERT_EQ(s.writes().size() - s.from, 2u);
        EXPECT_EQ(s.writes()[s.from].port, 0x388);
        EXPECT_EQ(s.writes()[s.from].value, 0xB3);
        EXPECT_EQ(s.writes()[s.from + 1].port, 0x389);
        EXPECT_EQ(s.writes()[s.from + 1].value, 0x2A);
    });
    // The counter is a local declared after the machine and so is destroyed before it; unmapping
    // keeps the machine from holding a pointer to a dead object.
    pc.m().Unmap(&counter);
}

TEST(Adlib, ResetQuietKeysAndPatch) {
    harness::Pc pc;
    pc.Run([&] {
        UseDevice(kAdlib, 0x388);
        auto s = From(pc.host());
        AdlibReset();
        Regs expected;
        // The reset runs downwards through 243 registers and then sets 0x01 to 0x20, which enables
        // waveform selection: 244 writes in all, the number that the start and stop test counts
        // on.
        for (int r = 0xF4; r >= 0x02; --r) expected.emplace_back(r, 0);
        expected.emplace_back(0x01, 0x20);
        EXPECT_EQ(soundtest::AdlibRegisters(s), expected);  // neither 0x00 nor 0xF5

        s = From(pc.host());
        AdlibQuiet();
        expected.clear();
        // 0xFF in a level register is the greatest attenuation. These 21 registers and the 8 key
        // registers below make the 29 writes of AdlibQuiet.
        for (int r = 0x40; r <= 0x54; ++r) expected.emplace_back(r, 0xFF);
        for (int r = 0xB0; r <= 0xB7; ++r) expected.emplace_back(r, 0);
        EXPECT_EQ(soundtest::AdlibRegisters(s), expected);  // neither 0x55 nor 0xB8

        s = From(pc.host());
        // F-number 586 is 0x24A, so block 6 with key-on gives 0x20 + 24 + 2 = 0x3A. The key off
        // writes a plain 0, which drops the block as well.
        AdlibKeyOn(1, 586, 6);
        AdlibKeyOff(1);
        EXPECT_EQ(soundtest::AdlibRegisters(s), Regs({{0xA1, 0x4A}, {0xB1, 0x3A}, {0xB1, 0x00}}));

        // Distinct values show where each byte lands. The first ten go in pairs to the channel's
        // two operators, three registers apart, and the eleventh to the channel's own 0xC0
        // register, after the 0xE0 pair.
        const uint8_t patch[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        s = From(pc.host());
        AdlibLoadPatch(2, patch);
        EXPECT_EQ(soundtest::AdlibRegisters(s), Regs({{0x22, 1},
                                                      {0x25, 2},
                                                      {0x42, 3},
                                                      {0x45, 4},
                                                      {0x62, 5},
                                                      {0x65, 6},
                                                      {0x82, 7},
                                                      {0x85, 8},
                                                      {0xE2, 9},
                                                      {0xE5, 10},
                                                      {0xC2, 11}}));
        s = From(pc.host());
        AdlibLoadPatch(0, patch, 3);  // a short patch file: the missing bytes are 0
        EXPECT_EQ(soundtest::AdlibRegisters(s), Regs({{0x20, 1},
                                                      {0x23, 2},
                                                      {0x40, 3},
                                                      {0x43, 0},
                                                      {0x60, 0},
                                                      {0x63, 0},
                                                      {0x80, 0},
                                                      {0x83, 0},
                                                      {0xE0, 0},
                                                      {0xE3, 0},
                                                      {0xC0, 0}}));
    });
}

TEST(StartStop, TandySelectsTheSoundChipAndMutesItAtTheEnd) {
    harness::Pc pc;
    std::vector<uint16_t> biosCalls;
    // Installed before the run so that the calls made by StartSound are recorded; AX is kept from
    // each.
    pc.m().SetService(0x1A, [&](platform::Registers& r) { biosCalls.push_back(r.ax); });
    pc.Run([&] {
        UseDevice(kTandy, 0xC0);
        auto s = From(pc.host());
        StartSound();
        EXPECT_TRUE(SoundActive);
        EXPECT_EQ(biosCalls, std::vector<uint16_t>({0x8003, 0x8003}));
        EXPECT_EQ(s.To(0x61), Bytes({0x6C}));
        // The three voices are silenced in turn, each with divider 0 and attenuation 15.
        EXPECT_EQ(s.To(0xC0), Bytes({0x80, 0x00, 0x9F, 0xA0, 0x00, 0xBF, 0xC0, 0x00, 0xDF}));
        s = From(pc.host());
        StopSound();
        EXPECT_FALSE(SoundActive);
        // The stop repeats those nine bytes and then sends the three attenuation bytes once more
        // by themselves.
        EXPECT_EQ(s.To(0xC0), Bytes({0x80, 0x00, 0x9F, 0xA0, 0x00, 0xBF, 0xC0, 0x00, 0xDF, 0x9F, 0xBF, 0xDF}));
    });
}

TEST(StartStop, CmsResetsBothChipsAndTheOctaveShadow) {
    harness::Pc pc;
    pc.Run([&] {
        UseDevice(kCms, 0x240);
        // Stale values in the first and last entries prove that the start clears the shadow. Left
        // over, they would be merged into the next octave write as the neighbour's nibble.
        CmsOctaveShadow[0] = 0x55;
        CmsOctaveShadow[5] = 0x66;
        const auto s = From(pc.host());
        StartSound();
        Regs chipReset;
        // One chip reset is 34 writes: registers 0 to 0x1F cleared, then 0x1C set to 2 for reset
        // and to 1 for sound on. The second chip, two ports up, gets this and nothing more.
        for (int r = 0; r <= 0x1F; ++r) chipReset.emplace_back(r, 0);
        chipReset.emplace_back(0x1C, 0x02);
        chipReset.emplace_back(0x1C, 0x01);
        EXPECT_EQ(soundtest::CmsRegisters(s, 0x242), chipReset);
        Regs chip0 = soundtest::CmsRegisters(s, 0x240);
        ASSERT_EQ(chip0.size(), chipReset.size() + 3 * 5);  // the reset, then three silenced voices
        EXPECT_EQ(Regs(chip0.begin(), chip0.begin() + 34), chipReset);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(CmsOctaveShadow[i], 0) << i;
    });
}

// The start writes the 244 registers of the reset and then a key off for each of three tone
// channels. The stop goes the other way round: the three key offs, the 29 writes of AdlibQuiet,
// then the reset, which therefore begins at index 32.
TEST(StartStop, AdlibResetsAtStartAndQuietsThenResetsAtStop) {
    harness::Pc pc;
    pc.Run([&] {
        UseDevice(kAdlib, 0x388);
        auto s = From(pc.host());
        StartSound();
        Regs r = soundtest::AdlibRegisters(s);
        ASSERT_EQ(r.size(), 244u + 3u);
        EXPECT_EQ(r[0], R(0xF4, 0));
        EXPECT_EQ(Regs(r.end() - 3, r.end()), Regs({{0xB0, 0}, {0xB1, 0}, {0xB2, 0}}));
        s = From(pc.host());
        StopSound();
        r = soundtest::AdlibRegisters(s);
        ASSERT_EQ(r.size(), 3u + 29u + 244u);
        EXPECT_EQ(Regs(r.begin(), r.begin() + 4), Regs({{0xB0, 0}, {0xB1, 0}, {0xB2, 0}, {0x40, 0xFF}}));
        EXPECT_EQ(r[3 + 29], R(0xF4, 0));
        EXPECT_EQ(r.back(), R(0x01, 0x20));
    });
}

TEST(StartStop, MidiSilencesSixteenChannelsAndNoToneDeviceIsTouched) {
    harness::Pc pc;
    pc.Run([&] {
        UseDevice(kGeneralMidi, 0x330);
        const auto s = From(pc.host());
        StartSound();
        PlayTone(0, 440, 15, 0);  // nothing on a MIDI device
        Bytes expected;
        // Controller 123 with value 0 is the MIDI message for all notes off. Sixteen of them make
        // 48 bytes, and since the comparison is exact, the PlayTone above may not add any.
        for (int c = 0; c < 16; ++c) expected.insert(expected.end(), {uint8_t(0xB0 + c), 123, 0});
        EXPECT_EQ(s.To(0x330), expected);
        size_t others = 0;
        for (size_t i = s.from; i < s.writes().size(); ++i) others += s.writes()[i].port != 0x330;
        EXPECT_EQ(others, 0u);
    });
}

TEST(StartStop, NoDeviceWritesNothing) {
    harness::Pc pc;
    pc.Run([&] {
        UseDevice(kNoSound, 0);
        // The capture spans start, tone and stop together, so a single port write by one of them
        // would fail the count.
        const auto s = From(pc.host());
        StartSound();
        PlayTone(0, 440, 15, 0);
        StopSound();
        EXPECT_EQ(s.writes().size(), s.from);
        EXPECT_FALSE(SoundActive);
    });
}

}  // namespace
