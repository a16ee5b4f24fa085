// SPDX-License-Identifier: MIT
// The built zubi as a user runs it: how much faster than real time the
// virtual clock plays a scripted game, what real-time play costs the host's
// processor, how long the first title picture takes, and the peak memory of
// a run.  Each reports its figure and goal as counters.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/output/sound_setup.h"
#include "host/run/options.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "machine/pit.h"
#include "platform/runtime.h"
#include "shell/startup.h"
#include "game_dir.h"
#include "spawn.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kZubi = std::string(ZUBI_GAME_DIR) + "/zubi";

// An older zubi to measure beside this one, in the same run
// (ZUBI_BENCH_BASELINE=PATH): its figure is the counter "baseline".  It is
// given the same options but those it does not know (ForBaseline).
const char* Baseline() {
    const char* b = std::getenv("ZUBI_BENCH_BASELINE");
    return b && *b ? b : nullptr;
}
std::vector<std::string> ForBaseline(std::vector<std::string> args) {
    std::erase_if(args, [](const std::string& a) { return a.starts_with("--opl="); });
    return args;
}
constexpr double kTicksPerSecond = 1193182.0 / 4971.0;  // the game's 240 Hz timer

// A player who starts a game every 20 seconds and turns four times a
// second, for `ticks` ticks.
void WriteGameScript(const std::string& file, uint64_t ticks) {
    std::ofstream out(file);
    const char* keys[] = {"Up", "Left", "Down", "Right", "Left", "Up"};
    uint64_t i = 0;
    for (uint64_t t = 100; t < ticks; t += 60, ++i)
        out << t << ((t - 100) % 4800 == 0 ? " Enter\n" : std::string(" ") + keys[i % 6] + "\n");
}

struct Usage {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    double peakMiB = 0;
    int exitCode = -1;
};

// Waits for the end of a spawned zubi and fills in what it used.
void Reap(pid_t pid, int master, Clock::time_point start, Usage& u) {
    int status = 0;
    rusage ru{};
    ::wait4(pid, &status, 0, &ru);
    if (master >= 0) ::close(master);
    u.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    u.cpuSeconds = ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    u.peakMiB = ru.ru_maxrss / 1024.0;
    u.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs zubi in `dir` to its end and measures it: wall time, processor time
// and peak resident memory of the process.
Usage Run(const std::vector<std::string>& args, const std::string& dir, const std::string& binary = kZubi) {
    const auto start = Clock::now();
    int master = -1;
    const pid_t pid = Spawn(binary, args, dir, false, {}, master);
    Usage u;
    Reap(pid, master, start, u);
    return u;
}

void Report(benchmark::State& state, const Usage& u) {
    state.SetIterationTime(u.wallSeconds);
    state.counters["peak_MiB"] = u.peakMiB;
    // 255: the Ctrl-Break of --max-ticks, or SIGTERM in an older zubi; 0: the
    // orderly leave that SIGTERM asks for.
    if (u.exitCode != 255 && u.exitCode != 0)
        state.SkipWithError(("zubi ended with exit code " + std::to_string(u.exitCode)).c_str());
}

// The processor time all threads of a process have used so far, in
// seconds, and how often they have been woken (the time slices they ran).
struct ThreadsUse {
    double cpuSeconds = 0;
    double wakeUps = 0;
};
ThreadsUse AllThreadsUseOf(pid_t pid) {
    ThreadsUse u;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "schedstat");
        double t = 0, wait = 0, slices = 0;
        if (in >> t >> wait >> slices) {
            u.cpuSeconds += t / 1e9;
            u.wakeUps += slices;
        }
    }
    return u;
}

struct Steady {
    double cpuPercent = 0;
    double wakeUpsPerSecond = 0;
};

// Starts zubi, lets it run for `settle` seconds, measures the processor
// time of all its threads over the ten seconds that follow, as a share of
// one core, and their wake-ups, and ends it with SIGTERM.  `u` gets what
// the whole run used.
Steady SteadyUse(const std::string& binary, const std::vector<std::string>& args, const std::string& dir, bool terminal,
                 const std::vector<std::string>& env, int settle, Usage& u) {
    const auto start = Clock::now();
    int master = -1;
    const pid_t pid = Spawn(binary, args, dir, terminal, env, master);
    // The terminal's other end: everything zubi draws is read and dropped.
    std::thread drain([master] {
        char buf[65536];
        while (master >= 0 && ::read(master, buf, sizeof buf) > 0) {
        }
    });
    std::this_thread::sleep_for(std::chrono::seconds(settle));
    const ThreadsUse use0 = AllThreadsUseOf(pid);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const ThreadsUse use1 = AllThreadsUseOf(pid);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    ::kill(pid, SIGTERM);
    Reap(pid, -1, start, u);
    drain.join();
    if (master >= 0) ::close(master);
    return {100 * (use1.cpuSeconds - use0.cpuSeconds) / wall, (use1.wakeUps - use0.wakeUps) / wall};
}

// A steady run of this zubi, and of the baseline when there is one: the
// figures as counters (`cpu_percent`, `wakeups_per_s`, and the baseline's
// `baseline_cpu`, `baseline_wakeups`) beside the `today` and `goal` figures of the performance table.
void ReportSteady(benchmark::State& state, const std::vector<std::string>& args, const std::string& dir, bool terminal,
                  const std::vector<std::string>& env, int settle, double today, double goal, bool wakeUps = false) {
    Usage u;
    const Steady now = SteadyUse(kZubi, args, dir, terminal, env, settle, u);
    Report(state, u);
    state.counters["cpu_percent"] = now.cpuPercent;
    if (wakeUps) state.counters["wakeups_per_s"] = now.wakeUpsPerSecond;
    state.counters["today"] = today;
    state.counters["goal"] = goal;
    if (const char* old = Baseline()) {
        Usage ou;
        const Steady before = SteadyUse(old, ForBaseline(args), dir, terminal, env, settle, ou);
        state.counters["baseline_cpu"] = before.cpuPercent;
        if (wakeUps) state.counters["baseline_wakeups"] = before.wakeUpsPerSecond;
    }
}

// The virtual clock through an hour of scripted play (the AdLib, which the
// game finds first), stopped by --max-ticks.  Goal: 30,000 times real time
// without sound output; with the AdLib rendered to a WAV file 100 with the
// accurate emulator and 250 with the fast one.  The baseline (which may
// know one emulator) plays the same script.
void BM_VirtualClockSpeed(benchmark::State& state) {
    const int wav = static_cast<int>(state.range(0));  // 0 none, 1 accurate, 2 fast
    const uint64_t ticks = wav ? 240 * 60 * 2 : 240 * 3600;
    GameDir dir;
    WriteGameScript(dir.path + "/keys.txt", ticks);
    std::vector<std::string> args{"--display=none", "--clock=virtual", "--midi=none", "--input=keys.txt",
                                  "--max-ticks=" + std::to_string(ticks)};
    args.push_back(wav ? "--audio=wav:play.wav" : "--audio=none");
    if (wav) args.push_back("/adlib");
    if (wav == 2) args.push_back("--opl=fast");
    constexpr double kToday[] = {20000, 61, 410}, kGoal[] = {30000, 100, 250};
    for (auto _ : state) {
        const Usage u = Run(args, dir.path);
        Report(state, u);
        state.counters["times_real_time"] = ticks / kTicksPerSecond / u.wallSeconds;
        state.counters["today"] = kToday[wav];
        state.counters["goal"] = kGoal[wav];
        if (const char* old = Baseline())
            state.counters["baseline"] = ticks / kTicksPerSecond / Run(ForBaseline(args), dir.path, old).wallSeconds;
    }
}
BENCHMARK(BM_VirtualClockSpeed)
    ->ArgName("adlib_wav")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Real-time play in a front end with a sound card heard (SDL's audio with
// the dummy driver when the machine has no sound device): a game starts at
// once, and ten seconds are measured from its eighth second (the theme has
// ended, the siren sounds).  Goals on the terminal: 1 % with the Tandy
// sound, 2.5 % with the AdLib's fast emulator; 3 % otherwise.
void PlayCpu(benchmark::State& state, const std::string& display, const std::string& device, bool fast) {
    GameDir dir;
    const uint64_t ticks = static_cast<uint64_t>(30 * kTicksPerSecond);
    WriteGameScript(dir.path + "/keys.txt", ticks);
    std::vector<std::string> env;
    if (!std::getenv("SDL_AUDIODRIVER")) env.push_back("SDL_AUDIODRIVER=dummy");
    const bool terminal = display == "terminal";
    std::vector<std::string> args{"--display=" + display,
                                  "--clock=real",
                                  "--audio=sdl",
                                  "--midi=none",
                                  "--input=keys.txt",
                                  "--max-ticks=" + std::to_string(ticks),
                                  device};
    if (fast) args.push_back("--opl=fast");
    const bool adlib = device == "/adlib";
    const double today = terminal ? (adlib ? 6.2 : 2.3) : (adlib ? 8.3 : 4.1);
    const double goal = terminal ? (adlib ? (fast ? 2.5 : 3) : 1) : 3;
    for (auto _ : state) ReportSteady(state, args, dir.path, terminal, env, 8, today, goal);
}

const bool kPlayBenchmarks = [] {
    const char* x = std::getenv("DISPLAY");
    const bool window = x && *x;
    for (const char* display : {"terminal", "window"}) {
        if (std::string(display) == "window" && !window) continue;
        for (const char* device : {"/adlib", "/adlib:fast", "/tandysoun"}) {
            const std::string d = device;
            const bool fast = d.ends_with(":fast");
            const std::string card = fast ? d.substr(0, d.size() - 5) : d;
            const std::string name = std::string("BM_PlayCpu/") + display + "/" + (fast ? "adlib_fast" : d.substr(1));
            benchmark::RegisterBenchmark(
                name.c_str(), [display, card, fast](benchmark::State& s) { PlayCpu(s, display, card, fast); })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
        // The animated title screen in the front end, without sound.
        const std::string name = std::string("BM_TitleCpu/") + display;
        benchmark::RegisterBenchmark(
            name.c_str(),
            [display](benchmark::State& s) {
                GameDir dir;
                const bool terminal = std::string(display) == "terminal";
                for (auto _ : s)
                    ReportSteady(s,
                                 {std::string("--display=") + display, "--clock=real", "--audio=none", "--midi=none"},
                                 dir.path, terminal, {}, 2, terminal ? 2.2 : 3.8, terminal ? 0.5 : 1.5);
            })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

// Ten seconds on the title screen with no front end, from one second after
// the start (the title is then drawn) to SIGTERM (--max-ticks makes it a
// run that may go unattended), with no audio device and
// with SDL's (the dummy driver unless SDL_AUDIODRIVER says otherwise), whose
// thread sleeps while the title is silent.  Goals: 0.5 % and 0.2 % of one
// core, and 25 wake-ups a second with the audio device.
void BM_TitleWaitCpu(benchmark::State& state) {
    GameDir dir;
    const bool sdl = state.range(0) != 0;
    std::vector<std::string> env;
    if (sdl && !std::getenv("SDL_AUDIODRIVER")) env.push_back("SDL_AUDIODRIVER=dummy");
    for (auto _ : state)
        ReportSteady(state,
                     {"--display=none", "--clock=real", "--max-ticks=1000000", "--midi=none",
                      sdl ? "--audio=sdl" : "--audio=none"},
                     dir.path, false, env, 1, sdl ? 1.0 : 0.09, sdl ? 0.2 : 0.5, true);
}
BENCHMARK(BM_TitleWaitCpu)
    ->ArgName("audio_sdl")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- the first title picture --------------------------------------------------------

// The host of a session without front end that notes when the program
// first waits with its picture mode set: the title screen is then drawn.
class TitleWatch : public machine::Host {
public:
    explicit TitleWatch(machine::Machine& m) : m_(m) {}
    void ConsoleByte(uint8_t) override {}
    void WaitUntil(uint64_t deadlineNs) override {
        if (!seen && m_.display && m_.display->GraphicsActive()) {
            seen = Clock::now();
            m_.RequestQuit();
            return;
        }
        machine::Host::WaitUntil(deadlineNs);
    }
    std::optional<Clock::time_point> seen;

private:
    machine::Machine& m_;
};

// From the start of a session (the options parsed) to the first title
// picture, with the devices and outputs of a run with no front end but the
// real clock unpaced (the cards' waits at the start are waited for here).
// BM_ExecToTitle measures a whole process as a user starts it.
void BM_StartToTitle(benchmark::State& state) {
    GameDir dir;
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path);
    host::Options o;
    o.display = host::DisplayKind::None;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto pc = machine::BuildPc({o.machine, machine::ClockMode::Real, o.cards});
        machine::Machine& m = pc->machine();
        TitleWatch watch(m);
        m.SetHost(&watch);
        m.dos().SetCommandTail(o.commandTail);
        host::AttachSound(*pc, o);
        platform::ResetRuntime();
        machine::RunProgram(m, [] { platform::Run(&shell::Main); });
        pc->CloseSinks();
        m.SetHost(nullptr);
        if (!watch.seen) {
            state.SkipWithError("the title screen never came");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*watch.seen - start).count());
    }
    fs::current_path(previous);
}
BENCHMARK(BM_StartToTitle)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// A new zubi process to its end without a session (--version): exec, the
// loading of its libraries and its own start.
void BM_ProcessStart(benchmark::State& state) {
    GameDir dir;
    for (auto _ : state) {
        const Usage u = Run({"--version"}, dir.path);
        state.SetIterationTime(u.wallSeconds);
        state.counters["peak_MiB"] = u.peakMiB;
    }
}
BENCHMARK(BM_ProcessStart)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- from exec to the first picture ------------------------------------------

// The tick at which the title picture is first whole: the first from which
// the text page stays as it is for three ticks, found with the virtual
// clock (the program's start is the same tick for tick in every clock).
uint64_t TitleTick(const std::string& binary, const std::string& dir) {
    std::vector<std::string> args{"--display=none", "--clock=virtual", "--audio=none", "--midi=none", "--max-ticks=40"};
    for (int k = 0; k <= 30; ++k) args.push_back("--snap=" + std::to_string(k) + ":page" + std::to_string(k) + ".bin");
    Run(args, dir, binary);
    auto page = [&](int k) {
        std::ifstream in(dir + "/page" + std::to_string(k) + ".bin", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string console = page(0);
    for (int k = 1; k <= 28; ++k)
        if (page(k) != console && page(k) == page(k + 1) && page(k) == page(k + 2)) return static_cast<uint64_t>(k);
    return 0;
}

// The shared objects a process has mapped, and whether SDL, FluidSynth or
// ALSA is among them.
struct Mapped {
    int objects = 0;
    bool soundOrWindow = false;
};
Mapped MappedBy(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::vector<std::string> seen;
    Mapped m;
    for (std::string line; std::getline(maps, line);) {
        const size_t slash = line.find('/');
        if (slash == std::string::npos || line.find(".so", slash) == std::string::npos) continue;
        const std::string path = line.substr(slash);
        if (std::find(seen.begin(), seen.end(), path) != seen.end()) continue;
        seen.push_back(path);
        for (const char* lib : {"libSDL2", "libfluidsynth", "libasound"})
            m.soundOrWindow = m.soundOrWindow || path.find(lib) != std::string::npos;
    }
    m.objects = static_cast<int>(seen.size());
    return m;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Start {
    double ms = 0;
    Mapped mapped;
};

// exec of a zubi with no front end (the real clock, nothing heard) until
// the title picture is whole: the snapshot of the title's tick is written
// into a FIFO, whose reader wakes as its first bytes come.  A negative time:
// it never came.
Start ExecToTitle(const std::string& binary, const std::string& dir, uint64_t tick) {
    const std::string fifo = dir + "/title.bin";
    ::unlink(fifo.c_str());
    ::mkfifo(fifo.c_str(), 0600);
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    const auto start = Clock::now();
    int master = -1;
    const pid_t pid = Spawn(binary,
                            {"--display=none", "--clock=real", "--audio=none", "--midi=none", "--max-ticks=100000",
                             "--snap=" + std::to_string(tick) + ":title.bin"},
                            dir, false, {}, master);
    Start s;
    s.ms = -1;
    for (bool ended = false; !ended && s.ms < 0;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5) > 0 && (p.revents & POLLIN)) {
            s.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            s.mapped = MappedBy(pid);
        }
        int status = 0;
        ended =
            ::waitpid(pid, &status, WNOHANG) == pid || std::chrono::duration<double>(Clock::now() - start).count() > 10;
    }
    char buf[16384];
    while (s.ms >= 0 && ::read(fd, buf, sizeof buf) > 0) {
    }
    ::close(fd);
    ::kill(pid, SIGTERM);
    Usage u;
    Reap(pid, -1, start, u);
    return s;
}

// Goal: the first title picture at most 20 ms after exec with no front end,
// and none of SDL, FluidSynth and ALSA loaded for it.  The median of five
// starts of each build, one after the other.
void BM_ExecToTitle(benchmark::State& state) {
    GameDir dir;
    const char* old = Baseline();
    const uint64_t tick = TitleTick(kZubi, dir.path);
    const uint64_t oldTick = old ? TitleTick(old, dir.path) : 0;
    if (tick == 0 || (old && oldTick == 0)) {
        state.SkipWithError("the title picture never came");
        return;
    }
    for (auto _ : state) {
        std::vector<double> now, before;
        Start last, lastBefore;
        for (int i = 0; i < 5; ++i) {
            last = ExecToTitle(kZubi, dir.path, tick);
            now.push_back(last.ms);
            if (old) {
                lastBefore = ExecToTitle(old, dir.path, oldTick);
                before.push_back(lastBefore.ms);
            }
        }
        state.SetIterationTime(Median(now) / 1000);
        state.counters["ms"] = Median(now);
        state.counters["goal"] = 20;
        state.counters["shared_objects"] = last.mapped.objects;
        state.counters["sdl_fluidsynth_alsa"] = last.mapped.soundOrWindow;
        if (old) {
            state.counters["baseline_ms"] = Median(before);
            state.counters["baseline_shared_objects"] = lastBefore.mapped.objects;
            state.counters["baseline_sdl_fluidsynth_alsa"] = lastBefore.mapped.soundOrWindow;
        }
    }
}
BENCHMARK(BM_ExecToTitle)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// Last: the X11 headers' macros (None, Status ...) would clash with the
// names above.
#if defined(ZUBI_BENCH_X11)
#include <X11/Xlib.h>

namespace {

// exec of a zubi in the window (SDL's dummy audio driver unless
// SDL_AUDIODRIVER says otherwise) until its window is mapped on the X
// server, as a window of the root (or a window manager's frame) is.
double ExecToWindow(Display* x, const std::string& binary, const std::string& dir) {
    XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
    XSync(x, True);  // what came before is dropped
    std::vector<std::string> env;
    if (!std::getenv("SDL_AUDIODRIVER")) env.push_back("SDL_AUDIODRIVER=dummy");
    const auto start = Clock::now();
    int master = -1;
    const pid_t pid = Spawn(binary, {"--display=window", "--clock=real", "--midi=none", "--max-ticks=100000"}, dir,
                            false, env, master);
    double ms = -1;
    const int fd = ConnectionNumber(x);
    while (ms < 0) {
        while (XPending(x) > 0) {
            XEvent e;
            XNextEvent(x, &e);
            if (e.type == MapNotify && ms < 0)
                ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        if (ms >= 0 || std::chrono::duration<double>(Clock::now() - start).count() > 10) break;
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 100);
    }
    ::kill(pid, SIGTERM);
    Usage u;
    Reap(pid, -1, start, u);
    XSelectInput(x, DefaultRootWindow(x), NoEventMask);
    XSync(x, True);
    return ms;
}

// Goal: the window mapped at most 40 ms after exec.  The median of five
// starts of each build.
void BM_ExecToWindow(benchmark::State& state) {
    Display* x = XOpenDisplay(nullptr);
    if (!x) {
        state.SkipWithError("no display (DISPLAY; Xvfb will do)");
        return;
    }
    GameDir dir;
    const char* old = Baseline();
    for (auto _ : state) {
        std::vector<double> now, before;
        for (int i = 0; i < 5; ++i) {
            now.push_back(ExecToWindow(x, kZubi, dir.path));
            if (old) before.push_back(ExecToWindow(x, old, dir.path));
        }
        state.SetIterationTime(Median(now) / 1000);
        state.counters["ms"] = Median(now);
        state.counters["goal"] = 40;
        if (old) state.counters["baseline_ms"] = Median(before);
    }
    XCloseDisplay(x);
}
BENCHMARK(BM_ExecToWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
#endif
