// SPDX-License-Identifier: MIT
// The PC speaker: port 0x61 with timer channel 2.
#include "harness/sound_probe.h"

namespace soundprobe {
namespace {

// What the program does to sound a divisor: both bits of port 0x61 on, then
// channel 2 in mode 3 with the count low byte first.
void SpeakerOn(SoundPc& pc, uint16_t divisor) {
    pc.Out(0x61, pc.In(0x61) | 3);
    pc.Out(0x43, 0xB6);
    pc.Out(0x42, divisor & 0xFF);
    pc.Out(0x42, divisor >> 8);
}

struct ToneCase {
    uint16_t divisor;
    int hertz;
};

class SpeakerTone : public ::testing::TestWithParam<ToneCase> {};

TEST_P(SpeakerTone, SoundsTheTimerOverTheDivisor) {
    SoundPc pc;
    SpeakerOn(pc, GetParam().divisor);
    const Capture c = pc.Record(1.0);
    EXPECT_NEAR(RisingCrossings(c, 0), GetParam().hertz, 1);
    EXPECT_NEAR(RisingCrossings(c, 1), GetParam().hertz, 1);
    EXPECT_GT(Peak(c), 1000);
}

void PrintTo(const ToneCase& c, std::ostream* os) { *os << "divisor_" << c.divisor; }

INSTANTIATE_TEST_SUITE_P(Divisors, SpeakerTone,
                         ::testing::Values(ToneCase{2711, 440}, ToneCase{3977, 300}, ToneCase{1193, 1000},
                                           ToneCase{136, 8773}, ToneCase{65535, 18}),
                         ::testing::PrintToStringParamName());

// The count as the timer takes it in its other access modes: one byte,
// low or high, is the whole count.
TEST(SpeakerCount, FollowsTheCountInEveryAccessMode) {
    struct Case {
        uint8_t control, byte;
        int hertz;
    } cases[] = {{0x96, 0xC3, 6119}, {0xA6, 0x0B, 424}};
    for (const Case& c : cases) {
        SoundPc pc;
        pc.Out(0x61, pc.In(0x61) | 3);
        pc.Out(0x43, c.control);
        pc.Out(0x42, c.byte);
        EXPECT_NEAR(RisingCrossings(pc.Record(1.0)), c.hertz, 1) << std::hex << int(c.control);
    }
}

TEST(SpeakerPort, SilentUnlessGateAndDataAreBothOn) {
    for (uint8_t bits : {0, 1, 2}) {
        SoundPc pc;
        SpeakerOn(pc, 2711);
        pc.Out(0x61, static_cast<uint8_t>((pc.In(0x61) & ~3) | bits));
        EXPECT_EQ(Peak(pc.Record(0.2)), 0) << "bits " << int(bits);
    }
}

TEST(SpeakerPort, NewCountChangesThePitchAndOffStopsIt) {
    SoundPc pc;
    SpeakerOn(pc, 2711);
    EXPECT_NEAR(RisingCrossings(pc.Record(0.5)), 220, 1);
    pc.Out(0x43, 0xB6);
    pc.Out(0x42, 3977 & 0xFF);
    pc.Out(0x42, 3977 >> 8);
    EXPECT_NEAR(RisingCrossings(pc.Record(0.5)), 150, 1);
    pc.Out(0x61, pc.In(0x61) & ~3);
    pc.Settle();
    EXPECT_EQ(Peak(pc.Record(0.1)), 0);
}

TEST(SpeakerPort, OtherBitsOfPort61ReadBackAsWritten) {
    SoundPc pc;
    pc.Out(0x61, 0x6C);
    EXPECT_EQ(pc.In(0x61), 0x6C);
    EXPECT_EQ(Peak(pc.Record(0.1)), 0);
    pc.Out(0x61, 0xFF);
    EXPECT_EQ(pc.In(0x61), 0xFF);
}

TEST(SpeakerPort, TimerReadsStayWithTheTimer) {
    SoundPc pc;
    pc.Out(0x43, 0xB6);
    pc.Out(0x42, 0x34);
    pc.Out(0x42, 0x12);
    pc.Out(0x43, 0x80);  // latch channel 2
    const int low = pc.In(0x42), high = pc.In(0x42);
    const int count = low | high << 8;
    EXPECT_LE(count, 0x1234);
    EXPECT_GT(count, 0x1234 - 20);
}

}  // namespace
}  // namespace soundprobe
