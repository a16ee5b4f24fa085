// SPDX-License-Identifier: MIT
// The 240 Hz tick, its chaining to the previous handler, and pacing.
#include <gtest/gtest.h>

#include "harness/harness.h"
#include "machine/pit.h"
#include "support/timer.h"

namespace {

using support::TakeTicks;
using support::TickCounter;

int g_previousCalls = 0;
std::vector<uint64_t> g_previousAt;
void CountingHandler() {
    ++g_previousCalls;
    g_previousAt.push_back(machine::Machine::Current().Ticks());
}

TEST(Timer, TakeTicksConsumesOnlyWhatIsThere) {
    harness::Pc pc;
    pc.Run([] {
        TickCounter = 1;
        EXPECT_FALSE(TakeTicks(2));
        EXPECT_EQ(TickCounter, 1);  // the timer is not hooked: nothing raised it
        TickCounter = 5;
        EXPECT_TRUE(TakeTicks(2));
        EXPECT_TRUE(TakeTicks(2));
        EXPECT_FALSE(TakeTicks(2));
        EXPECT_EQ(TickCounter, 1);
    });
}

TEST(Timer, StartAndStopProgramTheIntervalTimerInOrder) {
    harness::Pc pc;
    pc.Run([&] {
        support::InitTimer();
        const size_t first = pc.host().writes.size();
        support::StartTimer();
        EXPECT_EQ(platform::DosGetVector(0x1C), &support::TimerTick);
        support::StopTimer();
        EXPECT_NE(platform::DosGetVector(0x1C), &support::TimerTick);
        std::vector<std::pair<uint16_t, uint16_t>> seen;
        for (size_t i = first; i < pc.host().writes.size(); ++i)
            seen.emplace_back(pc.host().writes[i].port, pc.host().writes[i].value);
        const std::vector<std::pair<uint16_t, uint16_t>> expected{{0x43, 0x34}, {0x40, 0x6B}, {0x40, 0x13},
                                                                  {0x43, 0x34}, {0x40, 0xFF}, {0x40, 0xFF}};
        EXPECT_EQ(seen, expected);
    });
    EXPECT_EQ(pc.m().TimerDivisor(), 65535u);
}

TEST(Timer, PreviousHandlerRunsEveryThirteenthTick) {
    harness::Pc pc;
    g_previousCalls = 0;
    g_previousAt.clear();
    uint64_t started = 0;
    pc.Run([&] {
        platform::DosSetVector(0x1C, &CountingHandler);
        support::InitTimer();
        support::StartTimer();
        started = pc.m().Ticks();
        g_previousAt.clear();
        support::WaitSteps(20);  // 40 ticks
        support::StopTimer();
    });
    ASSERT_EQ(g_previousAt.size(), 3u);
    EXPECT_EQ(g_previousAt[0] - started, 13u);
    EXPECT_EQ(g_previousAt[1] - started, 26u);
    EXPECT_EQ(g_previousAt[2] - started, 39u);
}

TEST(Timer, WaitStepsLastsTwoTicksAStep) {
    harness::Pc pc;
    pc.Run([&] {
        support::InitTimer();
        support::StartTimer();
        uint64_t before = pc.m().Ticks();
        support::WaitSteps(120);
        EXPECT_EQ(pc.m().Ticks() - before, 240u);
        before = pc.m().Ticks();
        support::WaitSteps(0);  // a single poll: at most the one tick of its halt
        EXPECT_LE(pc.m().Ticks() - before, 1u);
    });
}

TEST(Timer, RunsAt240HzOfEmulatedTime) {
    harness::Pc pc;
    pc.Run([&] {
        support::InitTimer();
        support::StartTimer();
        const uint64_t t0 = pc.m().Now();
        support::WaitSteps(120);
        const double seconds = static_cast<double>(pc.m().Now() - t0) / machine::kPitHz;
        EXPECT_NEAR(seconds, 1.0, 1.0 / 240);
    });
}

TEST(Timer, FatalStopWhilePlayingGivesTheTimerBackOnce) {
    harness::Pc pc;
    g_previousCalls = 0;
    const int code = pc.Run([&] {
        platform::DosSetVector(0x1C, &CountingHandler);
        support::InitTimer();
        support::StartTimer();
        support::WaitSteps(2);
        platform::RunError(100, "test");
    });
    EXPECT_EQ(code, 100);
    EXPECT_EQ(pc.m().TimerDivisor(), 65535u);
    EXPECT_EQ(pc.m().Vector(0x1C), &CountingHandler);
    EXPECT_FALSE(support::TimerHooked);
    EXPECT_NE(pc.host().console.find("Runtime error 100 at test.\r\n"), std::string::npos);
}

TEST(Timer, ExitAfterAnOrderlyStopDoesNotStopAgain) {
    harness::Pc pc;
    pc.Run([&] {
        support::InitTimer();
        support::StartTimer();
        support::StopTimer();
    });
    int stops = 0;
    for (const auto& w : pc.host().writes) stops += w.port == 0x43;
    EXPECT_EQ(stops, 2);  // one start, one stop: TimerExit found the timer stopped
}

// A host that counts its sleeps.
struct SleepCounter : machine::Host {
    void WaitUntil(uint64_t deadlineNs) override {
        ++sleeps;
        machine::Host::WaitUntil(deadlineNs);
    }
    int sleeps = 0;
};

// The real clock of a run nobody watches: one tick a halt, as the virtual
// clock gives them, emulated time never more than a slot ahead of the
// host's, and the host woken once a 50 ms slot instead of once a tick.
TEST(Timer, APacedRealClockGivesATickAHaltAndWakesOnceASlot) {
    const uint64_t start = machine::MonotonicNow();
    const auto pc = machine::BuildPc({machine::MachineType::Vga, machine::ClockMode::Real, {}});
    machine::Machine& m = pc->machine();
    SleepCounter host;
    m.SetHost(&host);
    m.SetTimerDivisor(support::kRunningDivisor, true);
    m.PaceInSlots(50000000);
    for (int i = 0; i < 240; ++i) {
        const uint64_t before = m.Ticks();
        m.Idle();
        ASSERT_EQ(m.Ticks(), before + 1);
        ASSERT_LE(machine::ClocksToNs(m.Now()), machine::MonotonicNow() - start + 50000000);
    }
    EXPECT_GE(machine::MonotonicNow() - start, 940000000u);  // a second of ticks lasts a second, less a slot
    EXPECT_LE(host.sleeps, 21);
    EXPECT_GE(host.sleeps, 1);
    m.SetHost(nullptr);
}

// Nobody watches its start either: the bus time of a card's waits and the
// ticks of the first slot come without a sleep, so the first picture is
// there as soon as the host has computed it.
TEST(Timer, APacedStartCostsNoSleep) {
    const auto pc = machine::BuildPc({machine::MachineType::Vga, machine::ClockMode::Real, {}});
    machine::Machine& m = pc->machine();
    SleepCounter host;
    m.SetHost(&host);
    m.SetTimerDivisor(support::kRunningDivisor, true);
    m.PaceInSlots(50000000);
    for (int i = 0; i < 10000; ++i) m.In(0x388);  // 8.4 ms on the bus: two ticks
    for (int i = 0; i < 8; ++i) m.Idle();         // eight more, to 42 ms
    EXPECT_EQ(host.sleeps, 0);
    EXPECT_EQ(m.Ticks(), 10u);
    m.SetHost(nullptr);
}

}  // namespace
