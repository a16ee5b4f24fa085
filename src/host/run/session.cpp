// SPDX-License-Identifier: MIT
#include "host/run/session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <vector>

#include "host/output/output_file.h"
#include "host/run/gamedir.h"
#include "host/run/input.h"
#include "host/run/replay.h"
#include "machine/dos.h"
#include "platform/runtime.h"

namespace host {

namespace {

volatile std::sig_atomic_t g_signal = 0;
bool g_consoleLineOpen = false;  // the program's last console byte was not a line end
void (*g_entry)() = nullptr;

// The run-time starts the program's main body and ends it with Halt(0).
void StartProgram() { platform::Run(g_entry); }

void OnSignal(int sig) { g_signal = sig; }

// The other signals that end the process (those left at their default):
// the files of a save under way go first, so that none is left behind.
void OnEndingSignal(int sig) {
    machine::Dos::DropTemporaryFiles();
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
    ::raise(sig);  // delivered once this handler returns
}

class EndingSignals {
public:
    EndingSignals() {
        std::vector<int> signals{SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2,
                                 SIGALRM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
        for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) signals.push_back(sig);
        struct sigaction sa {};
        sa.sa_handler = OnEndingSignal;
        sa.sa_flags = SA_ONSTACK;
        sigemptyset(&sa.sa_mask);
        for (int sig : signals) {
            struct sigaction previous {};
            // A signal ignored, or answered by someone else, stays so.
            if (::sigaction(sig, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL ||
                (previous.sa_flags & SA_SIGINFO) != 0)
                continue;
            if (::sigaction(sig, &sa, nullptr) == 0) installed_.push_back(sig);
        }
    }
    ~EndingSignals() {
        for (int sig : installed_) std::signal(sig, SIG_DFL);
    }

private:
    std::vector<int> installed_;
};

// With the virtual clock and no display, a run that has had no input for
// this long in emulated time is stopped.
constexpr uint64_t kIdleStopNs = 600ull * 1000000000ull;

// How far emulated time may trail the host's when nothing of a run is seen
// or heard as it happens (a signal still ends the host's sleep at once).
constexpr uint64_t kPaceSlotNs = 100000000;

// The host as the machine sees it: front end, scripts, snapshots, trace.
class SessionHost : public machine::Host {
public:
    SessionHost(const Options& o, machine::Machine& m, const HostParts& parts, ReplaySession& replay)
        : o_(o), m_(m), parts_(parts), replay_(replay) {}

    // Opened before the front end takes the terminal, so that a file that
    // cannot be made is told where it is seen.
    void OpenTrace() {
        if (!o_.tracePath.empty()) trace_.Open(o_.tracePath);
    }

    void Start(std::vector<ScriptLine> script, std::unique_ptr<FrontEnd> fe) {
        script_ = std::move(script);
        frontEnd_ = std::move(fe);
        if (frontEnd_) HoldOutputReports(true);
        tracing_ = true;
        lastInputNs_ = machine::ClocksToNs(m_.Now());
        Tick(0);  // events of tick 0 are there before the program starts
    }

    void Finish() {
        if (frontEnd_) frontEnd_->Shutdown();
        tracing_ = false;
        trace_.Close();
        std::fflush(stdout);
    }

    bool HasFrontEnd() const { return frontEnd_ != nullptr; }
    uint64_t FrontEndSlotNs() const { return frontEnd_ ? frontEnd_->PaceSlotNs() : 0; }

    void Poll() override {
        if (g_signal != 0) {
            // SIGINT is the player's own Ctrl-C; SIGTERM and SIGHUP (the
            // terminal closed) ask the program to leave as a player would.
            const int sig = g_signal;
            g_signal = 0;
            if (sig == SIGINT) Quit();
            else m_.RequestLeave();
        }
        if (frontEnd_) frontEnd_->Poll();
        replay_.Polled();
    }

    void Frame() override {
        if (frontEnd_) frontEnd_->Frame();
    }

    void ConsoleByte(uint8_t byte) override {
        if (replay_.Quiet()) return;
        if (frontEnd_ && frontEnd_->ConsoleByte(byte)) return;
        std::fputc(byte, stdout);
        g_consoleLineOpen = byte != '\n';
    }

    void WaitUntil(uint64_t deadlineNs) override {
        std::fflush(stdout);
        if (frontEnd_ && frontEnd_->WaitUntil(deadlineNs)) return;
        machine::Host::WaitUntil(deadlineNs);
    }

    void Tick(uint64_t tick) override {
        // Emulated time in nanoseconds only where it is needed: the division
        // would cost more than the rest of a tick's work here.
        for (; next_ < script_.size() && script_[next_].tick <= tick; ++next_) {
            lastInputNs_ = machine::ClocksToNs(m_.Now());
            Apply(m_, script_[next_].event);
        }
        replay_.Tick(tick);
        for (const Snap& s : o_.snaps)
            if (s.tick == tick && !(frontEnd_ && frontEnd_->KeepSnap(s.path, tick))) TakeSnap(s.path);
        if (o_.maxTicks && tick == *o_.maxTicks) Quit();
        // With the virtual clock and nothing that could press a key but the
        // script, a run could go on for ever: after ten minutes of emulated
        // time since the last input delivered it is stopped as Ctrl-Break
        // would stop it, whether the script still holds later events or not.
        if (!frontEnd_ && m_.clock() == machine::ClockMode::Virtual && !o_.maxTicks && !stopped_ &&
            !replay_.Replaying() && machine::ClocksToNs(m_.Now()) - lastInputNs_ > kIdleStopNs) {
            stopped_ = true;
            Message("no more input with the virtual clock; stopping");
            Quit();
        }
    }

    void PortWrite(uint64_t tick, uint16_t port, uint16_t value, bool word) override {
        if (!tracing_ || !trace_.Good()) return;
        if (word) trace_.Print("%llu OUTW %04X %04X\n", static_cast<unsigned long long>(tick), port, value);
        else trace_.Print("%llu OUT %04X %02X\n", static_cast<unsigned long long>(tick), port, value);
    }

private:
    // Stops the program as Ctrl-Break does; the run's replay tells it.
    void Quit() {
        m_.RequestQuit();
        replay_.Quit();
    }

    void TakeSnap(const std::string& path) {
        const bool bin = path.ends_with(".bin");
        const std::string png = bin || !parts_.png ? std::string() : parts_.png(m_);
        if (!bin && png.empty()) return;  // no picture to save
        OutputFile out;
        if (!out.Open(path)) return;
        if (bin) out.Write(m_.Memory(0xB800, 0), 16000);
        else out.Write(png.data(), png.size());
        out.Close();
    }

    const Options& o_;
    machine::Machine& m_;
    const HostParts& parts_;
    ReplaySession& replay_;
    std::vector<ScriptLine> script_;
    size_t next_ = 0;
    std::unique_ptr<FrontEnd> frontEnd_;
    OutputFile trace_;
    bool tracing_ = false;      // from the start of the program on
    uint64_t lastInputNs_ = 0;  // emulated time of the last input delivered
    bool stopped_ = false;
};

// Whether standard output and standard error go to the same file.
bool SameOutput() {
    struct stat out {
    }, err{};
    return ::fstat(1, &out) == 0 && ::fstat(2, &err) == 0 && out.st_dev == err.st_dev && out.st_ino == err.st_ino;
}

}  // namespace

void Message(const std::string& text) {
    std::fflush(stdout);
    const bool open = g_consoleLineOpen && SameOutput();
    std::fprintf(stderr, "%szubi: %s\n", open ? "\n" : "", text.c_str());
    g_consoleLineOpen = false;
}

// A game asked to leave is given ESC after ESC; its longest pause without a
// key test is the two seconds of "GAME OVER", so three seconds without an
// ESC taken mean it no longer listens.
constexpr uint32_t kLeavePatience = 3;  // seconds

machine::PcConfig PcConfigOf(const Options& o) { return {o.machine, o.clock, o.cards, o.opl, kLeavePatience}; }

int RunSession(const Options& options, void (*entry)(), const HostParts& parts) {
    // Files that cannot serve are refused before anything is written; the
    // host options' exit code says so.
    ResetOutputFailures();
    if (auto err = OutputNamingGameFile(options)) {
        std::fprintf(stderr, "zubi: %s\n", err->c_str());
        return kBadOptionExit;
    }
    // A replay played or checked is the run it records.
    Options o = options;
    std::vector<ScriptLine> script;
    ReplaySession replay;
    if (auto code = replay.Prepare(o, script)) return *code;
    if (!o.inputScript.empty()) {
        if (auto err = LoadScript(o.inputScript, script)) {
            std::fprintf(stderr, "zubi: %s\n", err->c_str());
            return kBadOptionExit;
        }
    }
    const auto pc = machine::BuildPc(PcConfigOf(o));
    machine::Machine& m = pc->machine();
    SessionHost host(o, m, parts, replay);
    m.SetHost(&host);
    m.dos().SetCommandTail(o.commandTail);
    m.dos().SetDirectories(o.gameDir, o.dataDir);
    const EndingSignals endingSignals;
    parts.attachSound(*pc, o);
    host.OpenTrace();
    auto frontEnd = parts.frontEnd(o, m);
    if (!frontEnd && o.clock == machine::ClockMode::Real && o.inputScript.empty() && !o.maxTicks) {
        // Nothing could ever press a key: the run would go on for ever.
        std::fprintf(stderr,
                     "zubi: nothing can show this run or take its keys: play in a window or a terminal, or give "
                     "--input=FILE, --max-ticks=N or --clock=virtual\n");
        host.Finish();
        pc->CloseSinks();
        m.SetHost(nullptr);
        return kBadOptionExit;
    }
    replay.Start(m, frontEnd != nullptr,
                 {[&host](uint64_t deadlineNs) { host.WaitUntil(deadlineNs); }, [&host] { host.Poll(); }});
    host.Start(std::move(script), std::move(frontEnd));
    // A run that shows its picture keeps the slots its front end draws in.
    const uint64_t slotNs = host.HasFrontEnd() ? host.FrontEndSlotNs() : kPaceSlotNs;
    if (slotNs != 0 && parts.paceWhileUnheard) parts.paceWhileUnheard(*pc, o, slotNs, replay.HeardSlotNs());

    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);

    g_entry = entry;
    int code = machine::RunProgram(m, &StartProgram);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, SIG_DFL);
    host.Finish();
    // The WAV and MIDI files are complete (or their failure known) before
    // the reports and the exit code.
    pc->CloseSinks();
    code = replay.Finish(code);
    HoldOutputReports(false);
    m.SetHost(nullptr);
    return OutputFailed() ? kOutputFailedExit : code;
}

}  // namespace host
