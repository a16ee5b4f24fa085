// SPDX-License-Identifier: MIT
// The 8253 interval timer on its own: how the counts of channels 0 and 2 are
// written and read back, when channel 0's new period begins, and what
// channel 2 tells the speaker.
#include <gtest/gtest.h>

#include <vector>

#include "machine/pc.h"
#include "machine/pit.h"
#include "machine/ports.h"

namespace {

using machine::Channel2State;

struct TimerPc {
    std::unique_ptr<machine::Pc> pc = machine::BuildPc({});
    machine::Machine& m() { return pc->machine(); }
    // Emulated time between the next two timer interrupts.
    uint64_t NextPeriod() {
        const uint64_t before = m().Ticks();
        while (m().Ticks() == before) m().Idle();
        const uint64_t first = m().Now();
        while (m().Ticks() == before + 1) m().Idle();
        return m().Now() - first;
    }
};

struct CountCase {
    const char* what;
    uint8_t control;
    std::vector<uint8_t> bytes;
    uint32_t count;
};

// Every byte of the count counts: low only, high only, low then high, and 0
// for 65,536.
TEST(Timer, Channel0CountsAsWrittenInEachAccessMode) {
    const CountCase cases[] = {
        {"low then high", 0x34, {0xCD, 0xAB}, 0xABCD},
        {"low byte only", 0x14, {0xB7}, 0xB7},
        {"high byte only", 0x24, {0x9A}, 0x9A00},
        {"zero", 0x34, {0x00, 0x00}, 65536},
    };
    for (const CountCase& c : cases) {
        TimerPc run;
        run.m().Out(machine::kPitControl, c.control);
        for (uint8_t b : c.bytes) run.m().Out(machine::kPitChannel0, b);
        EXPECT_EQ(run.m().TimerDivisor(), c.count) << c.what;
        EXPECT_EQ(run.NextPeriod(), c.count) << c.what;
    }
}

// After a control word the new count starts a period at once; a count
// written without one waits for the end of the period under way.
TEST(Timer, ANewCountAfterAControlWordRestartsThePeriod) {
    for (bool control : {true, false}) {
        TimerPc run;
        run.m().Out(machine::kPitControl, 0x34);
        run.m().Out(machine::kPitChannel0, 0x00);
        run.m().Out(machine::kPitChannel0, 0x10);  // 4,096
        run.m().Idle();
        const uint64_t tick = run.m().Now();
        if (control) run.m().Out(machine::kPitControl, 0x34);
        run.m().Out(machine::kPitChannel0, 0x00);
        run.m().Out(machine::kPitChannel0, 0x20);  // 8,192
        const uint64_t written = run.m().Now();
        const uint64_t before = run.m().Ticks();
        while (run.m().Ticks() == before) run.m().Idle();
        EXPECT_EQ(run.m().Now(), control ? written + 0x2000 : tick + 0x1000) << control;
    }
}

TEST(Timer, ALatchedCountHoldsUntilBothBytesAreRead) {
    TimerPc run;
    machine::Machine& m = run.m();
    m.Out(machine::kPitControl, 0x34);
    m.Out(machine::kPitChannel0, 0x34);
    m.Out(machine::kPitChannel0, 0x12);
    m.Out(machine::kPitControl, 0x00);                          // latch channel 0
    for (int i = 0; i < 100; ++i) m.In(machine::kSpeakerPort);  // time passes
    const int latched = m.In(machine::kPitChannel0) | m.In(machine::kPitChannel0) << 8;
    const int now = m.In(machine::kPitChannel0) | m.In(machine::kPitChannel0) << 8;
    EXPECT_LE(latched, 0x1234);
    EXPECT_LE(now, 0x1234);
    const int passed = (latched - now + 0x1234) % 0x1234;  // the count runs down
    EXPECT_GE(passed, 100);
    EXPECT_LT(passed, 120);
}

// What the speaker hears of channel 2.
class Watcher : public machine::Channel2Watcher {
public:
    void Channel2Changed(const Channel2State& s) override { seen.push_back(s); }
    std::vector<Channel2State> seen;
};

TEST(Timer, Channel2TellsItsCountModeGateAndStart) {
    const CountCase cases[] = {
        {"low then high", 0xB6, {0x97, 0x0A}, 0x0A97},
        {"low byte only", 0x96, {0xC3}, 0xC3},
        {"high byte only", 0xA6, {0x5E}, 0x5E00},
        {"zero", 0xB6, {0x00, 0x00}, 65536},
    };
    for (const CountCase& c : cases) {
        TimerPc run;
        Watcher w;
        run.pc->timer().WatchChannel2(&w);
        run.m().Out(machine::kPitControl, c.control);
        for (uint8_t b : c.bytes) run.m().Out(machine::kPitChannel2, b);
        ASSERT_FALSE(w.seen.empty()) << c.what;
        EXPECT_EQ(w.seen.back().count, c.count) << c.what;
        EXPECT_EQ(w.seen.back().mode, 3) << c.what;
        EXPECT_EQ(w.seen.back().startedAt, run.m().Now()) << c.what;
        EXPECT_FALSE(w.seen.back().gate) << c.what;
    }
    TimerPc run;
    Watcher w;
    run.pc->timer().WatchChannel2(&w);
    run.m().Out(machine::kPitControl, 0x94);  // channel 2, low byte, mode 2
    EXPECT_EQ(w.seen.back().mode, 2);
    run.m().Idle();
    run.m().Out(machine::kSpeakerPort, 0x01);  // the gate rises: the count starts again
    EXPECT_TRUE(w.seen.back().gate);
    EXPECT_EQ(w.seen.back().startedAt, run.m().Now());
    const size_t told = w.seen.size();
    run.m().Out(machine::kSpeakerPort, 0x03);  // the gate stays high
    EXPECT_EQ(w.seen.size(), told);
    run.m().Out(machine::kPitControl, 0x80);  // a latch changes nothing
    EXPECT_EQ(w.seen.size(), told);
}

}  // namespace
