// SPDX-License-Identifier: MIT
#include "e2e/hardening.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

namespace hardening {

namespace {

// The sound devices as their port writes leave them.
struct SoundState {
    // The index written to port 0x388 chooses the register that the next write to 0x389 fills, so
    // the writes must be replayed in their order.
    uint8_t adlibIndex = 0;
    std::array<uint8_t, 256> adlib{};
    uint8_t speaker = 0;
    std::array<uint8_t, 4> tandyVolume{0xF, 0xF, 0xF, 0xF};  // attenuation, 0xF silent
    int tandyLatch = 0;
    struct Saa {
        uint8_t index = 0;
        std::array<uint8_t, 32> regs{};
    };
    std::array<Saa, 2> cms;
    std::map<int, std::set<int>> midiNotes;  // channel -> sounding notes
    std::vector<uint8_t> midiMessage;

    void Out(uint16_t port, uint8_t v) {
        switch (port) {
            case 0x388: adlibIndex = v; break;
            case 0x389: adlib[adlibIndex] = v; break;
            case 0x61: speaker = v; break;
            case 0xC0:
                // Bit 7 marks a latch byte, bits 5 and 6 the channel, bit 4 a volume. 0xB4 gives
                // (0xB4 >> 5) & 3 = 1 and sets channel 1 to attenuation 4.
                if (v & 0x80) {
                    tandyLatch = v;
                    if (v & 0x10) tandyVolume[(v >> 5) & 3] = v & 0x0F;
                } else if (tandyLatch & 0x10) {
                    // A data byte goes to the register latched last: 0x0F after 0xB4 silences
                    // channel 1. After a latch with bit 4 clear it is dropped, as it carries no
                    // volume.
                    tandyVolume[(tandyLatch >> 5) & 3] = v & 0x0F;
                }
                break;
            case 0x221: cms[0].index = v & 0x1F; break;
            case 0x220: cms[0].regs[cms[0].index] = v; break;
            case 0x223: cms[1].index = v & 0x1F; break;
            case 0x222: cms[1].regs[cms[1].index] = v; break;
            case 0x330: Midi(v); break;
            default: break;
        }
    }

    void Midi(uint8_t v) {
        if (v & 0x80) midiMessage.clear();
        midiMessage.push_back(v);
        // A message takes effect once, at its third byte; shorter ones, and bytes past the third,
        // change nothing until a status byte clears the buffer.
        if (midiMessage.size() < 3 || midiMessage.size() > 3) return;
        const int status = midiMessage[0] & 0xF0, channel = midiMessage[0] & 0x0F;
        // A note-on with velocity 0 is a note-off in MIDI, so 0x90 0x3C 0x00 removes note 60 from
        // channel 0 in the next test instead of adding it.
        if (status == 0x90 && midiMessage[2] > 0) midiNotes[channel].insert(midiMessage[1]);
        if (status == 0x80 || (status == 0x90 && midiMessage[2] == 0)) midiNotes[channel].erase(midiMessage[1]);
        // Controllers 120 (all sound off) and 123 (all notes off) silence the whole channel
        // without a note-off for each note.
        if (status == 0xB0 && (midiMessage[1] == 123 || midiMessage[1] == 120)) midiNotes[channel].clear();
    }

    std::string Sounding() const {
        std::ostringstream s;
        for (int c = 0; c < 9; ++c)
            if (adlib[0xB0 + c] & 0x20) s << "AdLib channel " << c << " keyed on; ";
        if ((speaker & 3) == 3) s << "the speaker is on; ";
        for (int c = 0; c < 4; ++c)
            if (tandyVolume[c] != 0xF) s << "Tandy channel " << c << " at attenuation " << int(tandyVolume[c]) << "; ";
        for (int chip = 0; chip < 2; ++chip) {
            const auto& r = cms[chip].regs;
            if (!(r[0x1C] & 1)) continue;
            // A channel counts when its bit in register 0x14 is set and its own level register, 0
            // to 5, is not zero: 0x05 in register 0x14 lets channels 0 and 2 count.
            for (int c = 0; c < 6; ++c)
                if ((r[0x14] >> c & 1) && r[c] != 0) s << "C/MS chip " << chip << " channel " << c << " on; ";
        }
        for (const auto& [channel, notes] : midiNotes)
            for (int n : notes) s << "MIDI channel " << channel << " note " << n << " on; ";
        return s.str();
    }
};

// Standard input, output and error of a child go to /dev/null.
void InputOutputToNull() {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
}

// A signal becomes 128 plus its number, as a shell reports it, so SIGKILL gives 137.
int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

using Clock = std::chrono::steady_clock;
int MsSince(Clock::time_point start) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Waits for the child, reading `fd` (if any) until it closes, calling
// `during` every 10 ms.
Finished Collect(pid_t pid, int fd, const std::function<void(pid_t, int)>& during, int limitMs) {
    Finished f;
    const auto start = Clock::now();
    int status = 0;
    bool exited = false, killed = false;
    while (true) {
        if (fd >= 0) {
            // The timeout of 10 ms paces the loop; without a descriptor the usleep below does.
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0) {
                char buf[65536];
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n > 0) {
                    f.output.append(buf, static_cast<size_t>(n));
                    continue;
                }
                if (exited) break;  // EIO: the terminal's last writer is gone
            } else if (exited) {
                // After the child's end, 10 ms without output are enough to stop, even if a
                // process it started still holds the terminal open.
                break;
            }
        } else if (!exited) {
            ::usleep(10000);
        }
        if (!exited && ::waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            if (fd < 0) break;
            continue;
        }
        if (exited) continue;
        const int ms = MsSince(start);
        if (ms > limitMs && !killed) {
            ::kill(pid, SIGKILL);
            // The signal is sent once, and the loop goes on until waitpid has reaped the child and
            // given its status.
            killed = true;
        }
        if (during) during(pid, ms);
    }
    f.exitCode = ExitCodeOf(status);
    return f;
}

// Reads the traced child's memory through /proc. The answer is empty for a null address or a
// failed open or read, and a string longer than 256 bytes is cut there.
std::string ReadString(pid_t pid, unsigned long long address) {
    std::string s;
    if (address == 0) return s;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/mem", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) return s;
    char buf[256];
    const ssize_t n = ::pread(fd, buf, sizeof buf, static_cast<off_t>(address));
    ::close(fd);
    for (ssize_t i = 0; i < n && buf[i] != 0; ++i) s += buf[i];
    return s;
}

// The file a system call names, from its registers.
std::string PathOf(pid_t pid, const user_regs_struct& r) {
    switch (r.orig_rax) {
        case SYS_open:
        case SYS_creat:
        case SYS_unlink:
        case SYS_truncate: return ReadString(pid, r.rdi);
        case SYS_rename: return ReadString(pid, r.rdi) + " -> " + ReadString(pid, r.rsi);
        case SYS_openat:
        // The "at" calls take a directory descriptor first, so the path is their second argument.
        // The descriptor is not resolved: a relative path comes back as the program gave it.
        case SYS_unlinkat: return ReadString(pid, r.rsi);
        case SYS_renameat:
        // The fourth argument of a system call is in r10, not in rcx as for a function.
        case SYS_renameat2: return ReadString(pid, r.rsi) + " -> " + ReadString(pid, r.r10);
        default: return {};
    }
}

}  // namespace

std::string Sounding(const std::string& trace) {
    SoundState state;
    std::istringstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        unsigned long long tick = 0;
        char kind[8] = {};
        unsigned port = 0, value = 0;
        // Lines without all four fields are skipped. The width 7 leaves room in `kind` for the
        // ending zero; port and value are read as hexadecimal.
        if (std::sscanf(line.c_str(), "%llu %7s %x %x", &tick, kind, &port, &value) != 4) continue;
        // A word write is two byte writes, low byte first: 0x2004 to 0x388 selects register 0x04
        // and then puts 0x20 into it through 0x389.
        if (std::string(kind) == "OUTW") {
            state.Out(static_cast<uint16_t>(port), static_cast<uint8_t>(value));
            state.Out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
        } else {
            state.Out(static_cast<uint16_t>(port), static_cast<uint8_t>(value));
        }
    }
    return state.Sounding();
}

std::string LeakChecksOff() {
    // Copied before setenv, which may overwrite the text getenv points to. An unset variable is
    // answered as an empty text, the same as an empty one.
    const std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    ::setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
    return asan;
}

std::vector<std::string> ZubiCommand(const std::vector<std::string>& args) {
    std::vector<std::string> c{ZUBI_BINARY};
    c.insert(c.end(), args.begin(), args.end());
    return c;
}

namespace {

// A run on a new pseudo-terminal; `during` is also given the terminal's
// master side.
Finished OnTerminal(const std::vector<std::string>& command, const std::string& dir,
                    const std::function<void(pid_t, int, int)>& during, int limitMs, int cols = 160, int rows = 50) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
        ::setenv("TERM", "xterm-256color", 1);
        ::setenv("LC_ALL", "C.UTF-8", 1);  // the blocks, not the ASCII picture
        ::setenv("COLORTERM", "truecolor", 1);
        ExecIn(dir, command);
    }
    Finished f = Collect(
        pid, master, [&](pid_t p, int ms) { during(p, ms, master); }, limitMs);
    termios t{};
    // Read through the master after the child's end and before the close, so it shows the modes
    // the child left behind.
    f.terminalModesRestored = ::tcgetattr(master, &t) == 0 && (t.c_lflag & ICANON) != 0 && (t.c_lflag & ECHO) != 0;
    ::close(master);
    return f;
}

}  // namespace

void ExecIn(const std::string& dir, const std::vector<std::string>& command) {
    // _exit, not exit: the forked child must not run the parent's exit handlers or flush its
    // copied buffers. The directory is entered first, so a relative command path counts from
    // `dir`.
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    std::vector<char*> argv;
    for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

Finished RunOnTerminal(const std::vector<std::string>& command, const std::string& dir,
                       const std::function<void(pid_t, int)>& during, int limitMs, int cols, int rows) {
    return OnTerminal(
        command, dir,
        [&](pid_t pid, int ms, int) {
            if (during) during(pid, ms);
        },
        limitMs, cols, rows);
}

Finished TypeOnTerminal(const std::vector<std::string>& command, const std::string& dir,
                        const std::function<std::string(int)>& typing, int limitMs) {
    return OnTerminal(
        command, dir,
        [&](pid_t, int ms, int master) {
            const std::string bytes = typing(ms);
            // The terminal may take part of the bytes at a time; a failed write drops the rest.
            for (size_t done = 0; done < bytes.size();) {
                const ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
        },
        limitMs);
}

pid_t Spawn(const std::vector<std::string>& command, const std::string& dir, int out, int err) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        // /dev/null goes in first and the given files replace it, so a stream left at -1 stays on
        // /dev/null.
        InputOutputToNull();
        if (out >= 0) ::dup2(out, 1);
        if (err >= 0) ::dup2(err, 2);
        ExecIn(dir, command);
    }
    return pid;
}

Finished RunPlain(const std::vector<std::string>& command, const std::string& dir,
                  const std::function<void(pid_t, int)>& during, int limitMs) {
    return Collect(Spawn(command, dir), -1, during, limitMs);
}

int RunTraced(const std::vector<std::string>& command, const std::string& dir,
              const std::function<bool(size_t, const Syscall&, bool)>& stop) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        InputOutputToNull();
        // LeakSanitizer cannot work in a traced process (a sanitizer build).
        LeakChecksOff();
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::raise(SIGSTOP);
        ExecIn(dir, command);
    }
    // The first wait takes the child's own SIGSTOP; the options have to be set while it is stopped
    // there, before its exec.
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr,
             reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC));
    bool started = false;  // stops count from the exec of zubi on
    // Entry and exit stops look alike to waitpid, so this flag, flipped at each, tells them apart.
    bool inCall = false;
    size_t index = 0;
    Syscall call{};
    int signal = 0;
    while (true) {
        ::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
        signal = 0;
        if (::waitpid(pid, &status, 0) != pid) return -1;
        if (WIFEXITED(status) || WIFSIGNALED(status)) return ExitCodeOf(status);
        if (!WIFSTOPPED(status)) continue;
        const int sig = WSTOPSIG(status);
        if (sig == (SIGTRAP | 0x80)) {
            // Stops before the exec, such as those of chdir, are not counted; if the exec fails,
            // `stop` is not called at all and the answer is 127.
            if (!started) continue;
            const bool entry = !inCall;
            inCall = !inCall;
            // The call is read at its entry and kept for its exit stop. The first stop reported,
            // index 0, is the exit of the exec, with `call` still at number 0 and without a path.
            if (entry) {
                user_regs_struct regs{};
                ::ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
                call.number = static_cast<long>(regs.orig_rax);
                call.path = PathOf(pid, regs);
            }
            if (stop(index++, call, entry)) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                return ExitCodeOf(status);
            }
        } else if (sig == SIGTRAP && (status >> 16) == PTRACE_EVENT_EXEC) {
            started = true;
            inCall = true;  // the exec's own exit stop follows
        } else if (sig != SIGTRAP && sig != SIGSTOP) {
            // A signal meant for the program is handed on with the next PTRACE_SYSCALL; without
            // this, a SIGTERM sent to the child would be lost.
            signal = sig;
        }
    }
}

}  // namespace hardening
