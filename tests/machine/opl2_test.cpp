// SPDX-License-Identifier: MIT
// The AdLib card: the OPL2's status port and timers, and its sound, with
// each of the two emulators.
#include <cmath>
#include <tuple>
#include <vector>

#include "harness/sound_probe.h"
#include "platform/platform.h"

namespace machine {
void PrintTo(OplEmulator e, std::ostream* os) { *os << host::OplName(e); }
}  // namespace machine

namespace soundprobe {
namespace {

using machine::OplEmulator;
constexpr uint16_t kIndex = 0x388, kData = 0x389;
constexpr OplEmulator kEmulators[] = {OplEmulator::Accurate, OplEmulator::Fast};

host::Options WithOpl(OplEmulator e, host::SoundCards cards = host::SoundCards()) {
    host::Options o = Quiet(cards);
    o.opl = e;
    return o;
}

std::string EmulatorName(const ::testing::TestParamInfo<OplEmulator>& info) {
    return std::string(host::OplName(info.param));
}

class AdlibCard : public ::testing::TestWithParam<OplEmulator> {};

// A register write with the card's waits: 6 status reads after the index,
// 35 after the data.
void AdlibWrite(SoundPc& pc, uint8_t reg, uint8_t value) {
    pc.Out(kIndex, reg);
    for (int i = 0; i < 6; ++i) pc.In(kIndex);
    pc.Out(kData, value);
    for (int i = 0; i < 35; ++i) pc.In(kIndex);
}

// The timer test of the card's detection.
bool DetectAdlib(SoundPc& pc) {
    AdlibWrite(pc, 4, 0x60);
    AdlibWrite(pc, 4, 0x80);
    if (pc.In(kIndex) & 0xE0) return false;
    AdlibWrite(pc, 2, 0xFF);
    AdlibWrite(pc, 4, 0x21);
    uint8_t status = 0;
    for (int i = 0; i < 128; ++i) status = pc.In(kIndex);
    const bool found = (status & 0xE0) == 0xC0;
    AdlibWrite(pc, 4, 0x60);
    AdlibWrite(pc, 4, 0x80);
    return found;
}

TEST_P(AdlibCard, TimerTestFindsTheCard) {
    SoundPc pc(WithOpl(GetParam()));
    EXPECT_TRUE(DetectAdlib(pc));
    EXPECT_EQ(pc.In(kIndex) & 0xE0, 0);  // left reset
    EXPECT_TRUE(DetectAdlib(pc));        // and can be found again
}

TEST_P(AdlibCard, NothingAnswersWithoutTheCard) {
    host::SoundCards cards;
    cards.Without(machine::Card::Adlib);
    SoundPc pc(WithOpl(GetParam(), cards));
    EXPECT_EQ(pc.In(kIndex), 0xFF);
    EXPECT_FALSE(DetectAdlib(pc));
}

struct TimerCase {
    const char* what;
    uint8_t countRegister, count, control;
    double waitUs;   // emulated time between the start and the status read
    uint8_t status;  // top three bits
};
void PrintTo(const TimerCase& c, std::ostream* os) { *os << harness::CaseName(c.what); }

class AdlibTimer : public ::testing::TestWithParam<std::tuple<TimerCase, OplEmulator>> {};

TEST_P(AdlibTimer, StatusAfterTheWait) {
    const TimerCase& t = std::get<0>(GetParam());
    SoundPc pc(WithOpl(std::get<1>(GetParam())));
    AdlibWrite(pc, 4, 0x60);
    AdlibWrite(pc, 4, 0x80);
    AdlibWrite(pc, t.countRegister, t.count);
    pc.Out(kIndex, 4);
    pc.Out(kData, t.control);
    const uint64_t started = pc.m().Now();
    const uint64_t until = started + static_cast<uint64_t>(t.waitUs * machine::kPitHz / 1e6);
    uint8_t status = 0;
    while (pc.m().Now() < until) status = pc.In(kIndex);
    EXPECT_EQ(status & 0xE0, t.status) << t.what;
}

INSTANTIATE_TEST_SUITE_P(
    Timers, AdlibTimer,
    ::testing::Combine(::testing::Values(TimerCase{"timer 1, one step of 80 us, not yet", 2, 0xFF, 0x21, 70, 0x00},
                                         TimerCase{"timer 1, one step of 80 us, run out", 2, 0xFF, 0x21, 90, 0xC0},
                                         TimerCase{"timer 1, ten steps", 2, 0xF6, 0x21, 790, 0x00},
                                         TimerCase{"timer 1, ten steps, run out", 2, 0xF6, 0x21, 810, 0xC0},
                                         TimerCase{"timer 2, one step of 320 us, not yet", 3, 0xFF, 0x42, 300, 0x00},
                                         TimerCase{"timer 2, one step of 320 us, run out", 3, 0xFF, 0x42, 340, 0xA0},
                                         TimerCase{"timer 1 masked", 2, 0xFF, 0x61, 1000, 0x00},
                                         TimerCase{"not started", 2, 0xFF, 0x00, 1000, 0x00}),
                       ::testing::ValuesIn(kEmulators)),
    [](const auto& info) {
        return ::testing::PrintToString(std::get<0>(info.param)) + "_" +
               ::testing::PrintToString(std::get<1>(info.param));
    });

TEST_P(AdlibCard, FlagsStayUntilClearedAndComeBackWhileTheTimerRuns) {
    SoundPc pc(WithOpl(GetParam()));
    AdlibWrite(pc, 4, 0x60);
    AdlibWrite(pc, 4, 0x80);
    AdlibWrite(pc, 2, 0x00);  // 256 steps: 20.48 ms a period
    AdlibWrite(pc, 4, 0x01);
    RunFor(pc.m(), 0.025);
    EXPECT_EQ(pc.In(kIndex) & 0xE0, 0xC0);
    AdlibWrite(pc, 4, 0x80);
    EXPECT_EQ(pc.In(kIndex) & 0xE0, 0x00);
    RunFor(pc.m(), 0.020);  // the second period ends at 40.96 ms
    EXPECT_EQ(pc.In(kIndex) & 0xE0, 0xC0);
}

// A loop of status reads, one bus cycle (one timer clock) each, sees timer
// 1's flag from the read at which its 80 us have passed, 96 clocks after the
// start, and the read after the next timer interrupt still counts its clock.
TEST_P(AdlibCard, StatusReadsSeeTheFlagAtTheClockItIsRaised) {
    SoundPc pc(WithOpl(GetParam()));
    AdlibWrite(pc, 4, 0x60);
    AdlibWrite(pc, 4, 0x80);
    AdlibWrite(pc, 2, 0xFF);
    pc.Out(kIndex, 4);
    pc.Out(kData, 0x21);
    const uint64_t start = pc.m().Now();
    for (uint64_t k = 1; k <= 200; ++k) {
        const uint8_t status = pc.In(kIndex);
        ASSERT_EQ(pc.m().Now(), start + k);
        ASSERT_EQ(status & 0xE0, k >= 96 ? 0xC0 : 0x00) << "read " << k;
    }
    AdlibWrite(pc, 4, 0x80);
    const uint64_t ticks = pc.m().Ticks(), from = pc.m().Now();
    uint64_t reads = 0;
    while (pc.m().Ticks() == ticks) {
        pc.In(kIndex);
        ++reads;
    }
    EXPECT_EQ(pc.m().Now() - from, reads);
}

// What a run of status reads leaves: the time, the ticks, the times at
// which the ticks came, the last value read and the status after it.
struct AfterReads {
    uint64_t now, ticks;
    std::vector<uint64_t> tickTimes;
    uint8_t last, after;
    bool operator==(const AfterReads&) const = default;
};
void PrintTo(const AfterReads& r, std::ostream* os) {
    *os << "time " << r.now << ", " << r.ticks << " ticks (" << r.tickTimes.size() << " in the reads), last 0x"
        << std::hex << int{r.last} << ", then 0x" << int{r.after} << std::dec;
}

// Timer 1 running with `count`, the machine's timer at the game's 240 Hz,
// then `reads` reads of the status port: one by one, or as one run.
AfterReads ReadStatus(uint8_t count, uint16_t reads, bool asRun) {
    SoundPc pc;
    machine::Machine& m = pc.m();
    AfterReads r{};
    pc.pc().host().onTick = [&](uint64_t) { r.tickTimes.push_back(m.Now()); };
    m.SetTimerDivisor(4971, true);
    AdlibWrite(pc, 4, 0x60);
    AdlibWrite(pc, 4, 0x80);
    AdlibWrite(pc, 2, count);
    pc.Out(kIndex, 4);
    pc.Out(kData, 0x21);
    if (asRun) {
        r.last = platform::In8Repeat(kIndex, reads);
    } else {
        r.last = 0xFF;
        for (uint16_t i = 0; i < reads; ++i) r.last = platform::In8(kIndex);
    }
    r.now = m.Now();
    r.ticks = m.Ticks();
    r.after = pc.In(kIndex);
    return r;
}

// A run of reads is a loop of reads in every way the program can see: the
// same time, the same timer interrupts at the same reads, the same flags,
// across the timer's overflows and the machine's ticks alike.
TEST(AdlibStatus, ARunOfReadsIsALoopOfReads) {
    for (const uint8_t count : {0xFF, 0x00})
        for (const uint16_t reads : {0, 1, 6, 35, 95, 96, 97, 128, 5000, 65535}) {
            const AfterReads loop = ReadStatus(count, reads, false), run = ReadStatus(count, reads, true);
            EXPECT_EQ(run, loop) << "count " << int{count} << ", " << reads << " reads";
            if (reads == 65535) {
                EXPECT_GT(run.tickTimes.size(), 10u);
            }
        }
}

// After a register write the status holds until a timer changes it: the
// reads of the write's wait are answered at once, in their bus time.
TEST(AdlibStatus, TheWaitAfterAWriteIsAnsweredAtOnce) {
    SoundPc pc;
    machine::Machine& m = pc.m();
    m.Idle();  // a whole timer period ahead
    for (const uint16_t port : {kIndex, kData}) {
        pc.Out(port, 0x20);
        const uint64_t before = m.Now();
        EXPECT_EQ(m.ReadHeld(kIndex, 35), 35u);
        EXPECT_EQ(m.Now(), before + 35);
        EXPECT_EQ(m.HeldValue(), pc.In(kIndex));
    }
}

// A held instrument of two sine operators, modulator quiet: the carrier's
// pitch alone is heard.
void LoadSine(SoundPc& pc, int ch) {
    const uint8_t regs[11][2] = {{0x20, 0x21}, {0x23, 0x21}, {0x40, 0x3F}, {0x43, 0x00}, {0x60, 0xF0}, {0x63, 0xF0},
                                 {0x80, 0x0F}, {0x83, 0x0F}, {0xE0, 0x00}, {0xE3, 0x00}, {0xC0, 0x01}};
    for (const auto& r : regs) AdlibWrite(pc, static_cast<uint8_t>(r[0] + ch), r[1]);
}

struct NoteCase {
    int channel;
    uint16_t fnum;
    uint8_t block;
    int hertz;  // fnum x 49,716 / 2^(20 - block), the chip's own clock
};
void PrintTo(const NoteCase& c, std::ostream* os) {
    *os << "channel" << c.channel << "_fnum" << c.fnum << "_block" << int{c.block};
}

class AdlibNote : public ::testing::TestWithParam<std::tuple<NoteCase, OplEmulator>> {};

TEST_P(AdlibNote, KeyOnSoundsTheFrequencyOfFnumAndBlock) {
    const NoteCase& t = std::get<0>(GetParam());
    SoundPc pc(WithOpl(std::get<1>(GetParam())));
    for (int r = 0xF4; r >= 0x02; --r) AdlibWrite(pc, static_cast<uint8_t>(r), 0);
    AdlibWrite(pc, 0x01, 0x20);
    LoadSine(pc, t.channel);
    AdlibWrite(pc, static_cast<uint8_t>(0xA0 + t.channel), t.fnum & 0xFF);
    AdlibWrite(pc, static_cast<uint8_t>(0xB0 + t.channel), static_cast<uint8_t>(0x20 | t.block << 2 | t.fnum >> 8));
    const Capture c = pc.Record(1.0);
    EXPECT_NEAR(RisingCrossings(c), t.hertz, 1 + t.hertz / 500);
    EXPECT_GT(Peak(c), 1000);
    AdlibWrite(pc, static_cast<uint8_t>(0xB0 + t.channel), 0);  // key off: the note dies away
    pc.Record(0.5);
    EXPECT_LT(Peak(pc.Record(0.2)), 50);
}

INSTANTIATE_TEST_SUITE_P(Notes, AdlibNote,
                         ::testing::Combine(::testing::Values(NoteCase{0, 293, 5, 444}, NoteCase{1, 586, 6, 1778},
                                                              NoteCase{2, 512, 3, 194}, NoteCase{2, 1023, 7, 6208}),
                                            ::testing::ValuesIn(kEmulators)),
                         [](const auto& info) {
                             return ::testing::PrintToString(std::get<0>(info.param)) + "_" +
                                    ::testing::PrintToString(std::get<1>(info.param));
                         });

// The frequency of a plain tone on one side, from the first to the last
// rising zero crossing, each placed between its two frames.
double MeasuredHertz(const Capture& c, int side) {
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < c.Frames(); ++i) {
        const double a = c.At(i - 1, side), b = c.At(i, side);
        if (!(a < 0 && b >= 0)) continue;
        const double at = static_cast<double>(i - 1) + a / (a - b);
        if (first < 0) first = at;
        last = at;
        ++crossings;
    }
    return crossings < 2 ? 0 : (crossings - 1) * machine::kAudioRate / (last - first);
}

// The card has one output: both sides are the same, sample for sample, and
// every note sounds the chip's formula for its F-number and block to a
// tenth of a cent, from either emulator.
TEST_P(AdlibNote, OneOutputAtTheExactPitchOfTheFormula) {
    const NoteCase& t = std::get<0>(GetParam());
    SoundPc pc(WithOpl(std::get<1>(GetParam())));
    AdlibWrite(pc, 0x01, 0x20);
    LoadSine(pc, t.channel);
    AdlibWrite(pc, static_cast<uint8_t>(0xA0 + t.channel), t.fnum & 0xFF);
    AdlibWrite(pc, static_cast<uint8_t>(0xB0 + t.channel), static_cast<uint8_t>(0x20 | t.block << 2 | t.fnum >> 8));
    pc.Record(0.2);  // the attack and the output's DC block settle
    const Capture c = pc.Record(3.0);
    size_t differ = 0;
    for (size_t i = 0; i < c.Frames(); ++i) differ += c.At(i, 0) != c.At(i, 1);
    EXPECT_EQ(differ, 0u) << "frames whose sides differ";
    const double formula = t.fnum * 49716.0 / std::ldexp(1.0, 20 - t.block);
    const double cents = 1200 * std::log2(MeasuredHertz(c, 0) / formula);
    EXPECT_NEAR(cents, 0, 0.1) << MeasuredHertz(c, 0) << " Hz against " << formula;
}

// The carrier's waveform register as set, with and without register 1's
// waveform enable: the sound of one second of the note.
std::vector<int16_t> SineOr(OplEmulator e, uint8_t waveform, bool enable) {
    SoundPc pc(WithOpl(e));
    AdlibWrite(pc, 0x01, enable ? 0x20 : 0x00);
    LoadSine(pc, 0);
    AdlibWrite(pc, 0xE3, waveform);
    AdlibWrite(pc, 0xA0, 0x25);
    AdlibWrite(pc, 0xB0, 0x35);
    return pc.Record(0.3).samples;
}

TEST_P(AdlibCard, WaveformsNeedTheirEnableBit) {
    const std::vector<int16_t> sine = SineOr(GetParam(), 0, true);
    EXPECT_EQ(SineOr(GetParam(), 1, false), sine);
    EXPECT_NE(SineOr(GetParam(), 1, true), sine);
}

// The same writes give the same sound, sample for sample, run after run.
TEST_P(AdlibCard, SoundIsTheSameEveryRun) { EXPECT_EQ(SineOr(GetParam(), 2, true), SineOr(GetParam(), 2, true)); }

// The two emulators are two sounds of one card: the same note, at about the
// same loudness.
TEST(AdlibEmulators, PlayTheSameNoteAtAboutTheSameLoudness) {
    Capture c[2];
    for (int i = 0; i < 2; ++i) {
        SoundPc pc(WithOpl(kEmulators[i]));
        AdlibWrite(pc, 0x01, 0x20);
        LoadSine(pc, 0);
        AdlibWrite(pc, 0xA0, 0x25);
        AdlibWrite(pc, 0xB0, 0x35);
        c[i] = pc.Record(0.5);
    }
    EXPECT_NEAR(RisingCrossings(c[1]), RisingCrossings(c[0]), 2);
    EXPECT_NEAR(Peak(c[1]), Peak(c[0]), Peak(c[0]) / 4);
}

INSTANTIATE_TEST_SUITE_P(Emulators, AdlibCard, ::testing::ValuesIn(kEmulators), EmulatorName);

}  // namespace
}  // namespace soundprobe
