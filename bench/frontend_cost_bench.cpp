// SPDX-License-Identifier: MIT
// What the front ends cost the host while the game waits and plays, each
// figure beside its goal and, with ZUBI_BENCH_BASELINE=ZUBI (bench/run
// --baseline=ZUBI), beside an older zubi measured in the same run:
//   - the title with no front end, without audio and with SDL's (the dummy
//     driver unless SDL_AUDIODRIVER says otherwise), the latter in 20 runs,
//     every one of which is held to the goal;
//   - the title and play with the Tandy sound on a terminal (a pseudo-
//     terminal of 160 x 50 whose output is read and dropped);
//   - the title at 640 x 480 and 1280 x 960 and play in a window, on an X
//     server of the benchmark's own (Xvfb, 1920 x 1080); the window's
//     threads of Mesa's llvmpipe and its peak memory.
// The processor share is that of all threads of the process over 10 s
// (the first field of /proc/PID/task/*/schedstat), as a percentage of one
// core; wake-ups are their voluntary context switches a second; each
// figure is the median of three runs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "game_dir.h"
#include "spawn.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kThis = std::string(ZUBI_GAME_DIR) + "/zubi";

const char* Older() {
    const char* b = std::getenv("ZUBI_BENCH_BASELINE");
    return b && *b ? b : nullptr;
}

struct Use {
    double cpuSeconds = 0, wakeUps = 0;
    int llvmpipe = 0;  // threads of Mesa's llvmpipe
};

Use UseOf(pid_t pid) {
    Use u;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream sched(task.path() / "schedstat");
        double ns = 0;
        if (sched >> ns) u.cpuSeconds += ns / 1e9;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("voluntary_ctxt_switches:")) u.wakeUps += std::stod(line.substr(24));
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name.starts_with("llvmpipe")) ++u.llvmpipe;
    }
    return u;
}

double PeakMiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024;
    return 0;
}

struct Figure {
    double cpu = 0, wakes = 0, peakMiB = 0;
    int llvmpipe = 0;
};

// A run of `binary` in a scratch game directory: `settle` seconds after the
// start, ten seconds are measured; SIGTERM ends it.
Figure Measure(const std::string& binary, const std::vector<std::string>& args, bool terminal,
               const std::vector<std::string>& env, int settle) {
    GameDir dir;
    int master = -1;
    const pid_t pid = Spawn(binary, args, dir.path, terminal, env, master);
    std::thread drain([master] {
        char buf[65536];
        while (master >= 0 && ::read(master, buf, sizeof buf) > 0) {
        }
    });
    std::this_thread::sleep_for(std::chrono::seconds(settle));
    const Use a = UseOf(pid);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const Use b = UseOf(pid);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    Figure f{100 * (b.cpuSeconds - a.cpuSeconds) / wall, (b.wakeUps - a.wakeUps) / wall, PeakMiB(pid), b.llvmpipe};
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    drain.join();
    if (master >= 0) ::close(master);
    return f;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Row {
    std::vector<std::string> args;
    bool terminal = false;
    std::vector<std::string> env;
    int settle = 2;
    double goal = 0;
    double goalWakes = 0;  // 0: none
    bool window = false;
};

// The median of `runs` runs of each zubi, one after the other, as counters.
// Several runs of this build at once (`together`) show whether any of them
// ends up in a costlier state; every run is then held to the goal.
void Report(benchmark::State& state, const Row& row, int runs = 3, int together = 1) {
    auto measure = [&](const std::string& binary, const char* prefix) {
        std::vector<double> cpu, wakes;
        double peak = 0, worstCpu = 0, worstWakes = 0;
        int llvmpipe = 0;
        for (int done = 0; done < runs; done += together) {
            std::vector<std::thread> group;
            std::vector<Figure> figures(static_cast<size_t>(std::min(together, runs - done)));
            for (auto& f : figures)
                group.emplace_back(
                    [&f, &binary, &row] { f = Measure(binary, row.args, row.terminal, row.env, row.settle); });
            for (auto& t : group) t.join();
            for (const Figure& f : figures) {
                cpu.push_back(f.cpu);
                wakes.push_back(f.wakes);
                peak = std::max(peak, f.peakMiB);
                llvmpipe = std::max(llvmpipe, f.llvmpipe);
                worstCpu = std::max(worstCpu, f.cpu);
                worstWakes = std::max(worstWakes, f.wakes);
            }
        }
        const std::string p = prefix;
        state.counters[p + "cpu_percent"] = Median(cpu);
        state.counters[p + "wakeups_per_s"] = Median(wakes);
        if (runs > 3) {
            state.counters[p + "worst_cpu"] = worstCpu;
            state.counters[p + "worst_wakeups"] = worstWakes;
        }
        if (row.window) {
            state.counters[p + "peak_MiB"] = peak;
            state.counters[p + "llvmpipe_threads"] = llvmpipe;
        }
    };
    for (auto _ : state) {
        const auto start = Clock::now();
        measure(kThis, "");
        if (const char* old = Older()) measure(old, "baseline_");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["goal_cpu"] = row.goal;
    if (row.goalWakes > 0) state.counters["goal_wakeups"] = row.goalWakes;
    if (row.window) state.counters["goal_peak_MiB"] = 40;
}

constexpr double kTicksPerSecond = 1193182.0 / 4971.0;

// A player who starts a game at once and turns four times a second.
std::string GameScript() {
    static const std::string path = [] {
        const std::string p = (fs::temp_directory_path() / "zubi-bench-play.txt").string();
        std::ofstream out(p);
        const char* keys[] = {"Up", "Left", "Down", "Right", "Left", "Up"};
        uint64_t i = 0;
        for (uint64_t t = 100; t < 30 * kTicksPerSecond; t += 60, ++i)
            out << t << ((t - 100) % 4800 == 0 ? " Enter\n" : std::string(" ") + keys[i % 6] + "\n");
        return p;
    }();
    return path;
}

std::vector<std::string> AudioEnv() {
    if (std::getenv("SDL_AUDIODRIVER")) return {};
    return {"SDL_AUDIODRIVER=dummy"};
}

std::vector<std::string> PlayArgs(const std::string& display) {
    return {"--display=" + display,
            "--clock=real",
            "--audio=sdl",
            "--midi=none",
            "--input=" + GameScript(),
            "--max-ticks=" + std::to_string(static_cast<uint64_t>(30 * kTicksPerSecond)),
            "/tandysoun"};
}

// ---- goal 1: the title with no front end

void BM_Goal1_TitleNoFrontEnd(benchmark::State& state) {
    Report(
        state,
        {{"--display=none", "--clock=real", "--max-ticks=1000000", "--midi=none", "--audio=none"}, false, {}, 1, 0.1});
}
BENCHMARK(BM_Goal1_TitleNoFrontEnd)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_Goal1_SilentTitleSdlAudio20Runs(benchmark::State& state) {
    Report(state,
           {{"--display=none", "--clock=real", "--max-ticks=1000000", "--midi=none", "--audio=sdl"},
            false,
            AudioEnv(),
            1,
            0.2,
            25},
           20, 5);
}
BENCHMARK(BM_Goal1_SilentTitleSdlAudio20Runs)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// ---- goal 2: the terminal

void BM_Goal2_TitleTerminal(benchmark::State& state) {
    Report(state, {{"--display=terminal", "--clock=real", "--audio=none", "--midi=none"}, true, {}, 2, 0.5});
}
BENCHMARK(BM_Goal2_TitleTerminal)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_Goal2_PlayTerminalTandy(benchmark::State& state) {
    Report(state, {PlayArgs("terminal"), true, AudioEnv(), 8, 1});
}
BENCHMARK(BM_Goal2_PlayTerminalTandy)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// ---- goal 3: the window, on an X server of its own

// Xvfb on a free display of 1920 x 1080, for as long as the benchmarks run.
class OwnXServer {
public:
    OwnXServer() {
        if (::access("/usr/bin/Xvfb", X_OK) != 0) return;
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 1);
            ::dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten",
                    "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        char buf[16] = {};
        const ssize_t n = ::read(fds[0], buf, sizeof buf - 1);
        ::close(fds[0]);
        if (n > 0) name_ = ":" + std::to_string(std::atoi(buf));
    }
    ~OwnXServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

const std::string& Display() {
    static OwnXServer server;
    return server.name();
}

void WindowRow(benchmark::State& state, std::vector<std::string> args, std::vector<std::string> env, int settle,
               double goal) {
    if (Display().empty()) {
        state.SkipWithError("no Xvfb to open a window on");
        return;
    }
    env.push_back("DISPLAY=" + Display());
    Row row{std::move(args), false, std::move(env), settle, goal};
    row.window = true;
    Report(state, row);
}

void BM_Goal3_TitleWindow640x480(benchmark::State& state) {
    WindowRow(state, {"--display=window", "--clock=real", "--audio=none", "--midi=none", "--scale=1"}, {}, 2, 1.5);
}
BENCHMARK(BM_Goal3_TitleWindow640x480)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The default size on a 1920 x 1080 screen.
void BM_Goal3_TitleWindow1280x960(benchmark::State& state) {
    WindowRow(state, {"--display=window", "--clock=real", "--audio=none", "--midi=none"}, {}, 2, 1.5);
}
BENCHMARK(BM_Goal3_TitleWindow1280x960)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_Goal3_PlayWindowTandy(benchmark::State& state) { WindowRow(state, PlayArgs("window"), AudioEnv(), 8, 2); }
BENCHMARK(BM_Goal3_PlayWindowTandy)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
