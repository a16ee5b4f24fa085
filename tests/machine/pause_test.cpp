// SPDX-License-Identifier: MIT
// The Pause key and the window's hold stop the whole PC: no timer interrupt
// comes and emulated time stands still until the pause ends; the key that
// ends it reaches nothing; a request to leave or to stop ends it too.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/pc.h"
#include "platform/platform.h"
#include "platform/runtime.h"

namespace {

// A host that does `onPoll` at every poll (with its count), and never sleeps.
class PauseHost : public machine::Host {
public:
    void Poll() override {
        ++polls;
        if (onPoll) onPoll(polls);
    }
    void WaitUntil(uint64_t) override {}
    void Tick(uint64_t tick) override {
        if (onTick) onTick(tick);
    }
    void Paused(bool on) override { (on ? pauses : resumes)++; }
    std::function<void(int)> onPoll;
    std::function<void(uint64_t)> onTick;
    int polls = 0, pauses = 0, resumes = 0;
};

struct Halted {
    uint64_t ticks;  // when the program's 200 halts were done
    uint64_t now;
    bool keyWaiting;
    int exitCode;
    uint64_t finalTicks;  // when the program ended
    int pauses, resumes;  // what the host was told
};

// The program: 200 halts, one timer interrupt each with the virtual clock.
Halted HaltTwoHundredTimes(machine::ClockMode clock, const std::function<void(machine::Machine&, PauseHost&)>& set) {
    machine::PcConfig config;
    config.clock = clock;
    config.leavePatience = 1;  // seconds: a leave that gets no ESC taken ends the run
    const std::unique_ptr<machine::Pc> pc = machine::BuildPc(config);
    machine::Machine& m = pc->machine();
    PauseHost host;
    m.SetHost(&host);
    set(m, host);
    static machine::Machine* current;
    static Halted result;
    current = &m;
    result = {};
    platform::ResetRuntime();
    result.exitCode = machine::RunProgram(m, [] {
        for (int i = 0; i < 200; ++i) platform::Idle();
        result.ticks = current->Ticks();
        result.now = current->Now();
        result.keyWaiting = !current->keyboard().Empty();
    });
    result.finalTicks = m.Ticks();
    result.pauses = host.pauses;
    result.resumes = host.resumes;
    m.SetHost(nullptr);
    return result;
}

TEST(Pause, TheNextKeyEndsItAndGoesNowhere) {
    uint64_t pausedAt = 0, nowAtPause = 0;
    int pollsAtPause = 0;
    machine::Machine* pm = nullptr;
    PauseHost* ph = nullptr;
    const Halted r = HaltTwoHundredTimes(machine::ClockMode::Virtual, [&](machine::Machine& m, PauseHost& h) {
        pm = &m;
        ph = &h;
        h.onTick = [&](uint64_t tick) {
            if (tick == 50) {
                pm->keyboard().Pause();
                pausedAt = tick;
                nowAtPause = pm->Now();
                pollsAtPause = ph->polls;
            }
        };
        h.onPoll = [&](int polls) {
            if (pausedAt == 0) return;
            // While paused: no interrupt came, time stood still.
            if (pm->Paused()) {
                EXPECT_EQ(pm->Ticks(), 50u);
                EXPECT_EQ(pm->Now(), nowAtPause);
            }
            if (polls == pollsAtPause + 20) pm->keyboard().Push(*machine::KeyByName("Enter"));
        };
    });
    EXPECT_EQ(r.ticks, 200u) << "every halt took one interrupt, none was lost or added";
    EXPECT_FALSE(r.keyWaiting) << "the key that ended the pause reached the program";
}

TEST(Pause, TheHostHoldsTheMachineUntilItLetsGo) {
    machine::Machine* pm = nullptr;
    int heldPolls = 0;
    const Halted r = HaltTwoHundredTimes(machine::ClockMode::Virtual, [&](machine::Machine& m, PauseHost& h) {
        pm = &m;
        h.onTick = [&](uint64_t tick) {
            if (tick == 3) pm->Hold(true);
        };
        h.onPoll = [&](int) {
            if (!pm->Paused()) return;
            // Keys typed meanwhile wait for the program.
            if (++heldPolls == 5) pm->keyboard().Push(*machine::KeyByName("Enter"));
            if (heldPolls == 10) pm->Hold(false);
        };
    });
    EXPECT_EQ(heldPolls, 10);
    EXPECT_TRUE(r.keyWaiting);
    EXPECT_EQ(r.pauses, 1);
    EXPECT_EQ(r.resumes, 1);
}

// Leaving and stopping are never held up by a pause.
TEST(Pause, ALeaveOrAStopEndsIt) {
    for (bool leave : {true, false}) {
        machine::Machine* pm = nullptr;  // the machine of the run
        const Halted r = HaltTwoHundredTimes(machine::ClockMode::Virtual, [&](machine::Machine& m, PauseHost& h) {
            pm = &m;
            h.onTick = [&](uint64_t tick) {
                if (tick == 10) pm->keyboard().Pause();
                if (tick == 11) pm->Hold(true);
            };
            h.onPoll = [&](int polls) {
                if (pm->Paused() && polls > 100) {
                    if (leave) pm->RequestLeave();
                    else pm->RequestQuit();
                }
            };
        });
        // This program takes no key: the immediate stop ends it, after the
        // pause.
        EXPECT_EQ(r.exitCode, 255) << (leave ? "leave" : "stop");
        EXPECT_GT(r.finalTicks, 11u) << (leave ? "leave" : "stop");
    }
}

}  // namespace
