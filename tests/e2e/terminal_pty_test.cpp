// SPDX-License-Identifier: MIT
// The terminal front end on a pseudo-terminal of its own, as a player's
// terminal runs it: bytes typed that are no key, a terminal that stops
// reading while a signal asks the game to leave, and a whole game on the
// default path from the title back to the title and out.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "e2e/hardening.h"

namespace {

using Clock = std::chrono::steady_clock;

struct PtyOptions {
    const char* term = "xterm-256color";
    bool read = true;           // false: the terminal never reads what the program writes
    bool stderrToPipe = false;  // else standard error is the terminal too
};

// zubi on a new 160 x 50 pseudo-terminal, started in `dir`.
class PtyRun {
public:
    PtyRun(const std::vector<std::string>& args, const std::string& dir, const PtyOptions& o) : read_(o.read) {
        int err[2] = {-1, -1};
        if (o.stderrToPipe && ::pipe2(err, O_CLOEXEC) != 0) err[0] = err[1] = -1;
        winsize ws{};
        ws.ws_col = 160;
        ws.ws_row = 50;
        const std::vector<std::string> command = hardening::ZubiCommand(args);
        pid_ = ::forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            ::setenv("TERM", o.term, 1);
            ::setenv("LC_ALL", "C.UTF-8", 1);  // the blocks, not the ASCII picture
            ::setenv("COLORTERM", "truecolor", 1);
            ::setenv("SDL_AUDIODRIVER", "dummy", 1);
            if (err[1] >= 0) ::dup2(err[1], 2);
            hardening::ExecIn(dir, command);
        }
        if (err[1] >= 0) ::close(err[1]);
        err_ = err[0];
        start_ = Clock::now();
    }
    ~PtyRun() {
        if (!ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
        if (err_ >= 0) ::close(err_);
    }
    PtyRun(const PtyRun&) = delete;
    PtyRun& operator=(const PtyRun&) = delete;

    int Ms() const {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count());
    }
    void Type(const std::string& bytes) {
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
    }
    void Signal(int sig) { ::kill(pid_, sig); }

    // Runs until the process has ended or `ms` more have passed; answers
    // whether it has ended.  `each` is called every 10 ms or so.
    bool RunFor(int ms, const std::function<void()>& each = nullptr) {
        const int until = Ms() + ms;
        while (!Step() && Ms() < until) {
            Pump(10);
            if (each) each();
        }
        return ended_;
    }

    // Reads what has come without waiting; answers whether the process has
    // ended.
    bool Step() {
        if (ended_) return true;
        Pump(0);
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            ended_ = true;
            endedAtMs = Ms();
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            Pump(0);
        }
        return ended_;
    }

    // Whether the terminal's line discipline is as it was found: canonical
    // input and echo.
    bool ModesRestored() const {
        termios t{};
        return ::tcgetattr(master_, &t) == 0 && (t.c_lflag & ICANON) != 0 && (t.c_lflag & ECHO) != 0;
    }

    int exitCode = -1;  // 128 + signal when a signal ended it
    int endedAtMs = -1;
    size_t outputBytes = 0;
    std::string err;  // standard error, when it is a pipe

private:
    void Pump(int waitMs) {
        pollfd p[2] = {{read_ ? master_ : -1, POLLIN, 0}, {err_, POLLIN, 0}};
        if (::poll(p, 2, waitMs) <= 0) return;
        char buf[65536];
        if (p[0].revents & POLLIN) {
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0) outputBytes += static_cast<size_t>(n);
        }
        if (p[1].revents & POLLIN) {
            const ssize_t n = ::read(err_, buf, sizeof buf);
            if (n > 0) err.append(buf, static_cast<size_t>(n));
        }
    }

    pid_t pid_ = -1;
    int master_ = -1, err_ = -1;
    bool read_ = true, ended_ = false;
    Clock::time_point start_;
};

// ---- bytes that are no key

// What a fuzzer found to crash the terminal's earlier key decoder; typed
// at the first screens, on the title and in play, as the terminals of four
// kinds announce themselves.
class NoKeyBytes : public ::testing::TestWithParam<const char*> {};

TEST_P(NoKeyBytes, LeaveTheGamePlayable) {
    const std::string kBytes = "\xf0\x1b[M\x91\x9b\xe6\x1b[!F";
    harness::ScratchDir dir;
    dir.CopyGameData();
    PtyOptions o;
    o.term = GetParam();
    PtyRun run({"--display=terminal", "--audio=none", "--midi=none"}, dir.path(), o);
    // At the start, on the title, Enter, in the game, Esc (the game ends),
    // and Esc on the title.
    const std::vector<std::pair<int, std::string>> typed = {{300, kBytes},  {2500, kBytes}, {3500, "\r"},
                                                            {4500, " "},    {6000, kBytes}, {7000, kBytes},
                                                            {8000, "\x1b"}, {13000, "\x1b"}};
    size_t next = 0;
    run.RunFor(25000, [&] {
        for (; next < typed.size() && typed[next].first <= run.Ms(); ++next) run.Type(typed[next].second);
    });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.ModesRestored());
}

INSTANTIATE_TEST_SUITE_P(Terminals, NoKeyBytes, ::testing::Values("xterm", "screen", "linux", "tmux-256color"),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& c : n) c = c == '-' ? '_' : c;
                             return n;
                         });

// ---- a terminal that stops reading

struct Stalled {
    const char* name;
    int signal;
    int exitCode;
    int withinMs;       // after the signal
    bool stderrToPipe;  // else standard error is the stalled terminal too
};
void PrintTo(const Stalled& s, std::ostream* os) { *os << s.name; }

class StalledTerminal : public ::testing::TestWithParam<Stalled> {};

// The program has filled the terminal with its picture and the terminal
// reads no more; each signal is still answered as the README says:
// SIGINT stops at once, SIGTERM and SIGHUP leave within ten seconds.
TEST_P(StalledTerminal, SignalsAreAnswered) {
    const Stalled& s = GetParam();
    harness::ScratchDir dir;
    dir.CopyGameData();
    PtyOptions o;
    o.read = false;
    o.stderrToPipe = s.stderrToPipe;
    PtyRun run({}, dir.path(), o);
    ASSERT_FALSE(run.RunFor(4000)) << "ended before the signal with " << run.exitCode << ": " << run.err;
    run.Signal(s.signal);
    const int sent = run.Ms();
    EXPECT_TRUE(run.RunFor(s.withinMs)) << "no answer to the signal in " << s.withinMs << " ms";
    EXPECT_EQ(run.exitCode, s.exitCode);
    if (run.endedAtMs >= 0) {
        EXPECT_LE(run.endedAtMs - sent, s.withinMs);
    }
    if (s.stderrToPipe) {
        EXPECT_NE(run.err.find("zubi: the terminal took no output"), std::string::npos) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, StalledTerminal,
                         ::testing::Values(Stalled{"Sigterm", SIGTERM, 0, 10000, true},
                                           Stalled{"Sighup", SIGHUP, 0, 10000, true},
                                           Stalled{"Sigint", SIGINT, 255, 3000, true},
                                           Stalled{"SigtermErrorOnTheTerminal", SIGTERM, 0, 10000, false},
                                           Stalled{"SigintErrorOnTheTerminal", SIGINT, 255, 3000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the default path

// SCORES.DAT with five entries of 5 points: a game with a dot eaten places
// first.
std::string LowTable() {
    std::string s;
    for (int i = 0; i < 5; ++i) s += std::string("\x05\0\0\0\x03OLD\0", 9);
    return s + std::string(4, '\0');
}

// A player's game with the defaults (no switch: the AdLib, SDL's audio on
// its dummy driver): the title, Enter, a game the eater plays on his own
// until every life is lost, initials typed as the dialog asks (Z, typed
// every half second from the start of the game: in play it is no key, and
// the dialog takes the first three after it opens), the table on the title
// again, and Esc.  The title is known by its animation: it redraws more of
// the terminal every half second than play does.  The program ends with exit
// 0 within 2 s of the Esc, and the table keeps the game in first place with
// its initials; twenty players at once.
TEST(TerminalPty, TheDefaultPathEndsWithinTwoSecondsOfTheEsc) {
    constexpr int kRuns = 20;
    struct Player {
        harness::ScratchDir dir;
        std::unique_ptr<PtyRun> run;
        int enterAt = 0, nextZ = 0, escAt = -1;
        int bucketStart = 0, busyBuckets = 0;
        size_t bucketFrom = 0;  // the output's bytes at the bucket's start
    };
    std::vector<Player> players(kRuns);
    for (int i = 0; i < kRuns; ++i) {
        Player& p = players[i];
        p.dir.CopyGameData();
        p.dir.Write("SCORES.DAT", LowTable());
        p.run = std::make_unique<PtyRun>(std::vector<std::string>{}, p.dir.path(), PtyOptions{});
        p.enterAt = 3000;
        p.nextZ = 10000;
    }
    const auto start = Clock::now();
    auto ms = [&] {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    };
    constexpr int kLimitMs = 240000;
    bool all = false;
    while (!all && ms() < kLimitMs) {
        all = true;
        for (Player& p : players) {
            if (p.run->Step()) continue;
            all = false;
            const int t = p.run->Ms();
            if (p.enterAt >= 0 && t >= p.enterAt) {
                p.run->Type("\r");
                p.enterAt = -1;
            }
            if (p.escAt >= 0) continue;
            if (t >= p.nextZ) {
                p.run->Type("Z");
                p.nextZ += 500;
            }
            // Half-second buckets of output; four busy ones in a row, well
            // into the run, are the title's animation.
            if (t - p.bucketStart >= 500) {
                const bool busy = p.run->outputBytes - p.bucketFrom > 20000;
                p.busyBuckets = busy ? p.busyBuckets + 1 : 0;
                p.bucketStart = t;
                p.bucketFrom = p.run->outputBytes;
                if (t > 20000 && p.busyBuckets >= 4) {
                    p.run->Type("\x1b");
                    p.escAt = t;
                }
            }
        }
        ::usleep(5000);
    }
    int withinTwo = 0, slowest = 0;
    for (int i = 0; i < kRuns; ++i) {
        Player& p = players[i];
        SCOPED_TRACE("player " + std::to_string(i));
        EXPECT_GE(p.escAt, 0) << "the title never came back";
        EXPECT_EQ(p.run->exitCode, 0);
        const bool inTime = p.escAt >= 0 && p.run->endedAtMs >= 0 && p.run->endedAtMs - p.escAt <= 2000;
        EXPECT_TRUE(inTime) << "Esc at " << p.escAt << " ms, ended at " << p.run->endedAtMs << " ms";
        if (inTime && p.run->exitCode == 0) ++withinTwo;
        if (p.escAt >= 0 && p.run->endedAtMs >= 0) slowest = std::max(slowest, p.run->endedAtMs - p.escAt);
        const std::string table = p.dir.Read("SCORES.DAT");
        ASSERT_EQ(table.size(), 49u);
        EXPECT_NE(table.substr(0, 4), std::string("\x05\0\0\0", 4)) << "the game is not in first place";
        EXPECT_EQ(table.substr(4, 4), "\x03ZZZ") << "the initials";
        EXPECT_TRUE(p.run->ModesRestored());
    }
    std::printf("default path: %d of %d runs ended with exit 0 within 2 s of the Esc (the slowest in %d ms)\n",
                withinTwo, kRuns, slowest);
}

}  // namespace
