// SPDX-License-Identifier: MIT
// Nothing under a data file's name can hold the program: a FIFO, a device
// or a directory is refused at once, as DOS refuses what is not a file, and
// a request of the host to stop ends the program wherever it waits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "e2e/hardening.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Ended {
    int exitCode = -1;  // 128 + signal when a signal ended it
    int ms = 0;         // how long it ran
    std::string out;    // standard output
};

// Runs zubi in `dir` with standard output to a file there; sends `signal`
// `signalMs` into the run (0: none) and kills it after `limitMs`.
Ended RunZubi(const harness::ScratchDir& dir, const std::vector<std::string>& args, int signal = 0, int signalMs = 0,
              int limitMs = 20000) {
    const auto command = hardening::ZubiCommand(args);
    const auto start = Clock::now();
    const int out = ::open((dir.path() + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t pid = hardening::Spawn(command, dir.path(), out);
    ::close(out);
    Ended e;
    int status = 0;
    bool sent = false, killed = false;
    while (::waitpid(pid, &status, WNOHANG) != pid) {
        ::usleep(5000);
        const int ms =
            static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
        if (signal != 0 && !sent && ms >= signalMs) {
            sent = true;
            ::kill(pid, signal);
        }
        if (ms > limitMs && !killed) {
            killed = true;
            ::kill(pid, SIGKILL);
        }
    }
    e.ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    e.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    e.out = dir.Read("out.txt");
    return e;
}

const std::vector<std::string> kVirtual = {"--display=none", "--clock=virtual", "--audio=none", "--midi=none",
                                           "--input=script.txt"};
constexpr char kQuitAtTheTitle[] = "1 Esc\n40 Esc\n400 Esc\n";

void Replace(const harness::ScratchDir& d, const char* name, const std::function<void(const std::string&)>& make) {
    const std::string path = d.path() + "/" + name;
    fs::remove(path);
    make(path);
}
auto Fifo = [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); };
auto Directory = [](const std::string& p) { fs::create_directory(p); };
auto LinkToZeros = [](const std::string& p) { fs::create_symlink("/dev/zero", p); };

struct NotAFile {
    const char* what;
    const char* name;
    std::function<void(const std::string&)> make;
    const char* switches;  // program switches ("" none)
    int exitCode;
    const char* message;  // in standard output ("" none)
};
void PrintTo(const NotAFile& c, std::ostream* os) { *os << c.what; }
class NotAFileUnderADataName : public testing::TestWithParam<NotAFile> {};

TEST_P(NotAFileUnderADataName, IsRefusedAtOnce) {
    const NotAFile& c = GetParam();
    harness::ScratchDir dir;
    dir.CopyGameData();
    dir.Write("script.txt", kQuitAtTheTitle);
    Replace(dir, c.name, c.make);
    auto args = kVirtual;
    if (*c.switches) args.push_back(c.switches);
    const Ended e = RunZubi(dir, args, 0, 0, 10000);
    EXPECT_EQ(e.exitCode, c.exitCode) << "after " << e.ms << " ms: " << e.out;
    EXPECT_NE(e.out.find(c.message), std::string::npos) << e.out;
    EXPECT_LT(e.ms, 5000);
    // What was there is still there, as it was.
    struct stat st {};
    EXPECT_EQ(::lstat((dir.path() + "/" + c.name).c_str(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotAFileUnderADataName,
    testing::Values(
        NotAFile{"fifo_fonts", "FONTS.DAT", Fifo, "", 5, "Runtime error 005 at opening FONTS.DAT.\r\n"},
        NotAFile{"fifo_theme", "THEME.DAT", Fifo, "", 5, "Runtime error 005 at opening THEME.DAT.\r\n"},
        NotAFile{"fifo_texts", "TEXTS.DAT", Fifo, "", 5, "Runtime error 005 at opening TEXTS.DAT.\r\n"},
        NotAFile{"fifo_texts_help", "TEXTS.DAT", Fifo, "/?", 5, "Runtime error 005 at opening TEXTS.DAT.\r\n"},
        NotAFile{"zeros_texts", "TEXTS.DAT", LinkToZeros, "/?", 5, "Runtime error 005 at opening TEXTS.DAT.\r\n"},
        NotAFile{"zeros_map", "MAP.DAT", LinkToZeros, "", 5, "Runtime error 005 at opening MAP.DAT.\r\n"},
        NotAFile{"directory_fonts", "FONTS.DAT", Directory, "", 5, "Runtime error 005 at opening FONTS.DAT.\r\n"},
        // The table is only tried: the defaults are taken, and the save at
        // the end will not put a file in the place of the FIFO.
        NotAFile{"fifo_scores", "SCORES.DAT", Fifo, "", 5, "Runtime error 005 at writing SCORES.DAT.\r\n"}),
    [](const auto& info) { return std::string(info.param.what); });

// The last tick of a --trace file.
uint64_t LastTick(const std::string& trace) {
    std::istringstream in(trace);
    std::string line;
    uint64_t tick = 0;
    while (std::getline(in, line)) tick = std::stoull(line);
    return tick;
}

struct Wait {
    const char* what;
    const char* script;
    const char* switches;
};
void PrintTo(const Wait& w, std::ostream* os) { *os << w.what; }
class AQuitRequest : public testing::TestWithParam<Wait> {};

constexpr uint64_t kQuitTick = 600;

TEST_P(AQuitRequest, EndsTheProgramWithinASecondWhereverItWaits) {
    const Wait& w = GetParam();
    harness::ScratchDir dir;
    dir.CopyGameData();
    dir.Write("script.txt", w.script);
    auto args = kVirtual;
    args.push_back("--max-ticks=" + std::to_string(kQuitTick));
    args.push_back("--trace=trace.txt");
    if (*w.switches) args.push_back(w.switches);
    const Ended e = RunZubi(dir, args, 0, 0, 10000);
    EXPECT_EQ(e.exitCode, 255) << "after " << e.ms << " ms";
    // A second is 240 ticks of the running timer; the exit procedures that
    // put the devices back take a few more.
    EXPECT_LE(LastTick(dir.Read("trace.txt")), kQuitTick + 240 + 24);
}

INSTANTIATE_TEST_SUITE_P(Cases, AQuitRequest,
                         testing::Values(Wait{"title", "", ""}, Wait{"key_read_of_the_help", "", "/?"},
                                         // The calibration waits on the port for the button to be
                                         // let go, and it never is.
                                         Wait{"held_stick_button", "1 joy 0 0 1\n", "/joy"}),
                         [](const auto& info) { return std::string(info.param.what); });

// SIGTERM asks the program to leave as ESC would; a program that waits on
// the port takes none of the leave's keys and is stopped three seconds
// later, with the real clock.
TEST(AQuitRequest, BySigtermEndsAWaitOnThePort) {
    harness::ScratchDir dir;
    dir.CopyGameData();
    dir.Write("script.txt", "1 joy 0 0 1\n");
    const Ended e =
        RunZubi(dir, {"--display=none", "--clock=real", "--audio=none", "--midi=none", "--input=script.txt", "/joy"},
                SIGTERM, 1000, 10000);
    EXPECT_EQ(e.exitCode, 255) << "after " << e.ms << " ms";
    EXPECT_LT(e.ms, 1000 + 3000 + 1000);
}

}  // namespace
