// SPDX-License-Identifier: MIT
// The cost of presenting one frame: in the terminal (into a buffer, not a
// real terminal) and in the window (needs a display, e.g. Xvfb; skipped
// without one).  A frame of play moves a few figures; the worst case
// changes every pixel.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "host/frontend/frontend.h"
#include "host/frontend/terminal.h"
#include "host/frontend/window.h"
#include "host/run/options.h"

namespace {

constexpr uint32_t kPalette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                   0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// A display whose 640 x 400 picture is 160 x 100 blocks of 4 x 4 pixels, as
// the adapter renders the picture mode.
class BenchDisplay : public machine::DisplayView {
public:
    BenchDisplay() {
        picture_.width = 640;
        picture_.height = 400;
        picture_.pixels.resize(640 * 400);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 160; ++x) Set(x, y, kPalette[(x / 3 + y / 3) % 3 == 0 ? 1 : 0]);
    }
    void Set(int x, int y, uint32_t rgb) {
        for (int dy = 0; dy < 4; ++dy)
            for (int dx = 0; dx < 4; ++dx) picture_.pixels[(y * 4 + dy) * 640 + x * 4 + dx] = rgb;
        changed_ = true;
    }
    // One frame of play: six 5 x 5 figures step one pixel along.
    void Step(int frame) {
        for (int f = 0; f < 6; ++f) {
            const int x = (frame + f * 25) % 150, y = 10 + f * 14;
            for (int dy = 0; dy < 5; ++dy) {
                Set(x, y + dy, 0);
                for (int dx = 1; dx <= 5; ++dx) Set(x + dx, y + dy, kPalette[9 + f]);
            }
        }
    }
    // Every pixel changes.
    void Flip(int frame) {
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 160; ++x) Set(x, y, kPalette[(x + y + frame) & 15]);
    }
    void Render(machine::Picture& out) override {
        out = picture_;
        changed_ = false;
    }
    bool Changed() override { return changed_; }
    bool GraphicsActive() const override { return true; }

private:
    machine::Picture picture_;
    bool changed_ = true;
};

struct TerminalRig {
    machine::Machine m{machine::MachineType::Vga, machine::ClockMode::Virtual};
    BenchDisplay display;
    size_t bytes = 0;
    std::unique_ptr<host::FrontEnd> fe;
    explicit TerminalRig(host::term::Colours colours) {
        m.display = &display;
        host::term::TerminalIo io;
        io.write = [this](std::string_view s) { bytes += s.size(); };
        io.size = [] { return std::pair<int, int>(160, 50); };
        io.colours = colours;
        fe = host::term::MakeTerminalFrontEnd(std::move(io), m);
        fe->Frame();
    }
};

void BM_TerminalFrameOfPlay(benchmark::State& state) {
    TerminalRig rig(static_cast<host::term::Colours>(state.range(0)));
    int frame = 0;
    rig.bytes = 0;
    for (auto _ : state) {
        rig.display.Step(frame++);
        rig.fe->Frame();
    }
    state.counters["bytes/frame"] = static_cast<double>(rig.bytes) / static_cast<double>(frame);
}
BENCHMARK(BM_TerminalFrameOfPlay)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_TerminalFrameAllChanged(benchmark::State& state) {
    TerminalRig rig(static_cast<host::term::Colours>(state.range(0)));
    int frame = 0;
    rig.bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rig.display.Flip(frame++);
        state.ResumeTiming();
        rig.fe->Frame();
    }
    state.counters["bytes/frame"] = static_cast<double>(rig.bytes) / static_cast<double>(frame);
}
BENCHMARK(BM_TerminalFrameAllChanged)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The drawing alone: the cells that changed between two pictures.
void BM_TerminalDraw(benchmark::State& state) {
    host::term::Pixels a{}, b{};
    for (int i = 0; i < 16000; ++i) {
        a[i] = kPalette[i % 3];
        b[i] = kPalette[(i % 97 == 0) ? 14 : i % 3];  // about 160 pixels differ
    }
    host::term::Screen screen;
    screen.cols = 160;
    screen.rows = 50;
    std::string out;
    host::term::Draw(screen, a, out);
    bool flip = false;
    for (auto _ : state) {
        out.clear();
        host::term::Draw(screen, flip ? a : b, out);
        flip = !flip;
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_TerminalDraw)->Unit(benchmark::kMicrosecond);

// The window: upload and present a changed picture (a frame of play).
void BM_WindowFrameOfPlay(benchmark::State& state) {
    if (!host::WindowAvailable()) {
        state.SkipWithError("the display cannot be opened");
        return;
    }
    machine::Machine m(machine::MachineType::Vga, machine::ClockMode::Virtual);
    BenchDisplay display;
    m.display = &display;
    host::Options options;
    options.scale = 1;
    auto fe = host::MakeWindowFrontEnd(options, m);
    if (!fe) {
        state.SkipWithError("no window");
        return;
    }
    fe->Frame();  // opens the window
    int frame = 0;
    for (auto _ : state) {
        display.Step(frame++);
        fe->Frame();
        fe->Poll();
    }
    fe->Shutdown();
}

// Only where there is a display to open a window on (e.g. DISPLAY=:99 with
// Xvfb :99 running); elsewhere the benchmark is left out.
const bool kWindowBenchmark = [] {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x || !*x) && (!wayland || !*wayland)) return false;
    benchmark::RegisterBenchmark("BM_WindowFrameOfPlay", &BM_WindowFrameOfPlay)->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace
