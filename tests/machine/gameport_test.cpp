// SPDX-License-Identifier: MIT
// The game port device and the reading of the stick through it.
#include <gtest/gtest.h>

#include "harness/harness.h"
#include "input/joystick.h"
#include "machine/gameport.h"
#include "machine/pc.h"

namespace {

using machine::StickState;

// Reads the port until bit `bit` falls and answers how many reads had it set.
int ReadsWhileSet(machine::Machine& m, int bit, int limit = 40000) {
    m.Out(machine::GamePort::kPort, 0);
    int n = 0;
    while (n < limit && (m.In(machine::GamePort::kPort) >> bit & 1)) ++n;
    return n;
}

struct AxisCase {
    int position;
    int reads;
};

// The axis timers count reads, not time: both clocks give the same figures.
// A quarter of the centre reading (the dead zone) is a third of the travel.
TEST(GamePort, AxisRunsForReadsThatGrowWithThePosition) {
    const AxisCase cases[] = {{-1000, 250}, {-333, 751}, {0, 1000}, {500, 1375}, {1000, 1750}, {3000, 1750}};
    for (auto clock : {machine::ClockMode::Virtual, machine::ClockMode::Real}) {
        const auto pc = machine::BuildPc({machine::MachineType::Vga, clock, {}});
        machine::Machine& m = pc->machine();
        for (const AxisCase& c : cases) {
            m.stick = {true, c.position, -c.position, 0};
            EXPECT_EQ(ReadsWhileSet(m, 0), c.reads) << "x at " << c.position;
            m.stick = {true, 0, c.position, 0};
            EXPECT_EQ(ReadsWhileSet(m, 1), c.reads) << "y at " << c.position;
        }
    }
}

TEST(GamePort, AxesWithNothingAttachedNeverStop) {
    const auto pc = machine::BuildPc({});
    machine::Machine& m = pc->machine();
    m.stick = {};
    for (int bit = 0; bit < 2; ++bit) EXPECT_EQ(ReadsWhileSet(m, bit), 40000);
    m.stick = {true, 0, 0, 0};
    EXPECT_EQ(ReadsWhileSet(m, 2), 40000);  // stick B is never attached
    EXPECT_EQ(ReadsWhileSet(m, 3), 40000);
}

TEST(GamePort, ButtonLinesReadZeroWhilePressed) {
    const auto pc = machine::BuildPc({});
    machine::Machine& m = pc->machine();
    m.stick = {true, 0, 0, 0b0101};
    EXPECT_EQ(m.In(machine::GamePort::kPort) & 0xF0, 0xA0);
    m.stick = {true, 0, 0, 0};
    EXPECT_EQ(m.In(machine::GamePort::kPort) & 0xF0, 0xF0);
    m.stick = {false, 0, 0, 0b1111};  // a stick that has gone presses nothing
    EXPECT_EQ(m.In(machine::GamePort::kPort) & 0xF0, 0xF0);
}

TEST(Joystick, ReadingCountsTheReadsOfEachAxis) {
    struct Case {
        StickState stick;
        int16_t x, y;
    };
    const Case cases[] = {
        {{true, 0, 0, 0}, 1000, 1000},
        {{true, 1000, -1000, 0}, 1750, 250},
        {{true, -1000, 1000, 0}, 250, 1750},
        {{false, 0, 0, 0}, input::kStickDisconnected, input::kStickDisconnected},
    };
    for (const Case& c : cases) {
        harness::Pc pc;
        pc.m().stick = c.stick;
        input::StickReading r{};
        pc.Run([&] {
            input::InitJoystick();
            r = input::ReadJoystick();
        });
        EXPECT_EQ(r.x, c.x) << c.stick.x << "," << c.stick.y << " connected " << c.stick.connected;
        EXPECT_EQ(r.y, c.y) << c.stick.x << "," << c.stick.y << " connected " << c.stick.connected;
    }
}

TEST(Joystick, ButtonNumbersWrapAtFour) {
    harness::Pc pc;
    pc.m().stick = {true, 0, 0, 0b0010};
    pc.Run([] {
        EXPECT_FALSE(input::JoystickButton(0));
        EXPECT_TRUE(input::JoystickButton(1));
        EXPECT_FALSE(input::JoystickButton(2));
        EXPECT_FALSE(input::JoystickButton(3));
        EXPECT_TRUE(input::JoystickButton(5));
    });
}

// The stick is released at tick 30; the wait returns only then.
TEST(Joystick, WaitButtonsReleasedWaitsForEveryButton) {
    harness::Pc pc;
    pc.m().stick = {true, 0, 0, 0b1000};
    pc.host().onTick = [&](uint64_t tick) {
        if (tick == 30) pc.m().stick.buttons = 0;
    };
    uint64_t released = 0;
    pc.Run([&] {
        input::WaitButtonsReleased();
        released = pc.m().Ticks();
    });
    EXPECT_EQ(released, 30u);
}

}  // namespace
