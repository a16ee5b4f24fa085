// SPDX-License-Identifier: MIT
// How long the program's pauses last in the real clock: WaitSteps(120)
// should take one second within one tick (1/240 s).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "machine/machine.h"
#include "machine/pc.h"
#include "platform/runtime.h"
#include "support/timer.h"

namespace {

// Runs a small program body on a virtual VGA PC in real-clock mode and reports the length of a
// 120-step wait. The body times only that wait and leaves its seconds and ticks in static
// variables, because the nested lambdas capture nothing. Each iteration passes the seconds on as
// manual time, so the PC's start-up is not counted.
void BM_WaitStepsRealClock(benchmark::State& state) {
    const auto pc = machine::BuildPc({machine::MachineType::Vga, machine::ClockMode::Real, {}});
    machine::Machine& m = pc->machine();
    double worst = 0;
    for (auto _ : state) {
        static double seconds;
        static uint64_t ticks;
        machine::RunProgram(m, [] {
            platform::Run([] {
                support::InitTimer();
                support::StartTimer();
                support::WaitSteps(1);  // start on a tick
                const uint64_t t0 = machine::Machine::Current().Ticks();
                const auto start = std::chrono::steady_clock::now();
                support::WaitSteps(120);
                seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                ticks = machine::Machine::Current().Ticks() - t0;
            });
        });
        state.SetIterationTime(seconds);
        // The deviation counts in both directions: a wait of 0.997 s and one of 1.003 s both give
        // 3 ms.
        worst = std::max(worst, std::abs(seconds - 1.0));
        state.counters["ticks"] = static_cast<double>(ticks);
    }
    state.counters["worst_error_ms"] = worst * 1000;
    state.counters["one_tick_ms"] = 1000.0 / 240;
}
BENCHMARK(BM_WaitStepsRealClock)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
