// SPDX-License-Identifier: MIT
// What rendering one frame of the picture mode costs the host.
#include <benchmark/benchmark.h>

#include "harness/harness.h"
#include "machine/machine.h"
#include "video/mode.h"
#include "video/picture.h"

namespace {

// Draws a pattern once through the program's own video calls, then measures only how long the
// display takes to turn that state into a host picture. The machine type comes from the benchmark
// argument.
void BM_RenderFrame(benchmark::State& state) {
    const auto type = static_cast<machine::MachineType>(state.range(0));
    harness::Pc pc(type);
    pc.Run([] {
        video::InitVideo();
        video::EnterGraphicsMode();
        // Colours run diagonally in pairs of columns: x = 10, y = 14 gives (5 + 14) % 16 = 3.
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 160; ++x)
                video::PutPixel(static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                                static_cast<uint8_t>((x / 2 + y) % 16));
    });
    machine::Picture picture;
    for (auto _ : state) {
        pc.m().display->Render(picture);
        benchmark::DoNotOptimize(picture.pixels.data());
    }
}
BENCHMARK(BM_RenderFrame)
    ->ArgName("machine")
    ->Arg(static_cast<int>(machine::MachineType::Vga))
    ->Arg(static_cast<int>(machine::MachineType::Cga))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
