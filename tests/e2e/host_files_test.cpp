// SPDX-License-Identifier: MIT
// The files the host reads and writes for the user: input scripts that are
// no ordinary files, output files that cannot be written, output options
// that name a file the game reads, and the idle stop of the virtual clock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/hardening.h"
#include "harness/harness.h"
#include "host/output/output_file.h"
#include "host/run/options.h"

namespace {

namespace fs = std::filesystem;
using harness::ScratchDir;

constexpr const char* kBanner = "ZUBI ZUBI  Version 1.0";

struct Outcome {
    int exitCode = -1;  // 128 + the signal that ended it
    bool timedOut = false;
    std::string out, err;
};

// Runs zubi with --display=none and the virtual clock in `dir`, standard
// input empty; killed after `limitS` seconds.
Outcome Zubi(const std::vector<std::string>& args, const std::string& dir, int limitS = 60) {
    std::vector<std::string> argv{ZUBI_BINARY, "--display=none", "--clock=virtual"};
    argv.insert(argv.end(), args.begin(), args.end());
    // The two files lie in the run's own directory and are removed at the end, so that a test
    // finds there just what the game and the test left.
    const std::string outPath = dir + "/.out", errPath = dir + "/.err";
    // O_CLOEXEC closes these descriptors in zubi at its exec, while the copies that dup2 puts on 1
    // and 2 stay open.
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t pid = hardening::Spawn(argv, dir, out, err);
    ::close(out);
    ::close(err);
    Outcome r;
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(limitS);
    while (::waitpid(pid, &status, WNOHANG) != pid) {
        // The flag also keeps the kill to one; the loop goes on until the child is reaped and
        // `status` is set. A run killed here comes back with exit code 137.
        if (std::chrono::steady_clock::now() > end && !r.timedOut) {
            ::kill(pid, SIGKILL);
            r.timedOut = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = harness::ReadFile(outPath);
    r.err = harness::ReadFile(errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    return r;
}

// Counts line ends, not lines: a text without a final newline gives one less, so expecting 1 also
// asks that the message ends its line.
size_t Lines(const std::string& s) { return static_cast<size_t>(std::count(s.begin(), s.end(), '\n')); }

// ---- input scripts ---------------------------------------------------------------

TEST(HostFiles, InputScriptsMustBeRegularFilesOfAtMost64MiB) {
    struct Case {
        const char* name;
        const char* script;
        const char* says;
    };
    const Case cases[] = {
        {"a directory", "adir", "not a regular file"},
        {"an endless device", "/dev/zero", "not a regular file"},
        {"a FIFO no one writes", "fifo", "not a regular file"},
        {"a missing file", "missing.txt", "No such file or directory"},
        {"a file one byte over 64 MiB", "huge.txt", "larger than 64 MiB"},
        // Read whole: its 64 MiB of zero bytes are no event.
        {"a file of exactly 64 MiB", "limit.txt", "line 1: expected TICK EVENT"},
    };
    ScratchDir dir;
    dir.CopyGameData();
    fs::create_directory(dir.path() + "/adir");
    // Opening a FIFO for reading blocks until someone opens it for writing, and /dev/zero has no
    // end, so a run that tried to read either could hang; the limit of 20 seconds below turns that
    // into a failed check.
    ASSERT_EQ(::mkfifo((dir.path() + "/fifo").c_str(), 0644), 0);
    dir.Write("huge.txt", "");
    // On file systems with sparse files, growing the file this way takes hardly any disk.
    // 67,108,865 bytes must be refused for their length, while 67,108,864 must get as far as the
    // parser.
    fs::resize_file(dir.path() + "/huge.txt", (64u << 20) + 1);
    dir.Write("limit.txt", "");
    fs::resize_file(dir.path() + "/limit.txt", 64u << 20);
    for (const Case& c : cases) {
        const Outcome r = Zubi({std::string("--input=") + c.script, "--max-ticks=2000"}, dir.path(), 20);
        EXPECT_FALSE(r.timedOut) << c.name;
        EXPECT_EQ(r.exitCode, host::kBadOptionExit) << c.name << ": " << r.err;
        EXPECT_EQ(Lines(r.err), 1u) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.script), std::string::npos) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.name;  // the game did not start
    }
}

TEST(HostFiles, ScriptErrorsShowUnprintableBytesEscaped) {
    ScratchDir dir;
    dir.CopyGameData();
    dir.Write("keys.txt", std::string("10 Enter\n20 \x1b[2J\x07q\xff\n", 21));
    const Outcome r = Zubi({"--input=keys.txt"}, dir.path(), 20);
    EXPECT_EQ(r.exitCode, host::kBadOptionExit);
    // The whole text is compared: the control bytes and 0xFF become \x and two upper-case hex
    // digits, while printable ones such as [2J stay. Printed raw, ESC [2J would clear the user's
    // screen.
    EXPECT_EQ(r.err, "zubi: keys.txt: line 2: unknown event '\\x1B[2J\\x07q\\xFF'\n");
}

// ---- output files --------------------------------------------------------------------

// Each output option, writing to `path`, with what makes the run write to it.
std::vector<std::string> Writing(const std::string& option, const std::string& path) {
    // Both names stand for the one option --snap, taken at tick 50, and the path's extension tells
    // the formats apart: "--snap.png" with "full.png" gives "--snap=50:full.png".
    if (option == "--snap.bin" || option == "--snap.png") return {"--snap=50:" + path};
    if (option == "--midi=file:") return {"--midi=file:" + path, "/gm"};
    return {option + path};
}

TEST(HostFiles, OutputFilesThatCannotBeWrittenAreToldAndEndTheRunWith74) {
    const char* options[] = {"--trace=", "--record=", "--snap.bin", "--snap.png", "--audio=wav:", "--midi=file:"};
    for (const char* option : options) {
        const std::string ext = std::string(option) == "--snap.png" ? ".png" : ".bin";
        for (const bool fullDisk : {false, true}) {
            ScratchDir dir;
            dir.CopyGameData();
            // A full disk: /dev/full takes every open and refuses every write.
            std::string path = "nodir/out" + ext;
            if (fullDisk) {
                path = "full" + ext;
                // The link keeps the extension while writes through it reach the device, so here
                // the failure comes at the write; in the missing directory it comes at the open.
                fs::create_symlink("/dev/full", dir.path() + "/" + path);
            }
            // Enter at tick 30 and three Esc from tick 2000 on bring the game to its own end, so
            // the exit code tells of the output and not of an idle stop.
            dir.Write("keys.txt", "30 Enter\n2000 Esc\n2300 Esc\n2600 Esc\n");
            std::vector<std::string> args = Writing(option, path);
            args.push_back("--input=keys.txt");
            const Outcome r = Zubi(args, dir.path());
            const std::string what = std::string(option) + path;
            // The game played to its orderly end and saved its scores ...
            EXPECT_NE(r.out.find(kBanner), std::string::npos) << what;
            EXPECT_TRUE(dir.Exists("SCORES.DAT")) << what;
            // ... and the failure is told once, naming the file.
            EXPECT_EQ(r.exitCode, host::kOutputFailedExit) << what << ": " << r.err;
            // Compared whole, so a second report of the same failure would fail the test too.
            EXPECT_EQ(r.err, "zubi: cannot write " + path + ": " +
                                 (fullDisk ? "No space left on device" : "No such file or directory") + "\n")
                << what;
        }
    }
}

TEST(HostFiles, OutputFilesThatCanBeWrittenLeaveTheGamesExitCode) {
    ScratchDir dir;
    dir.CopyGameData();
    dir.Write("keys.txt", "30 Enter\n2000 Esc\n2300 Esc\n2600 Esc\n");
    // The output options share one run, with two snapshots at the same tick, which shows that they
    // do not disturb one another.
    const Outcome r = Zubi({"--input=keys.txt", "--trace=t.txt", "--record=r.txt", "--snap=50:s.bin", "--snap=50:s.png",
                            "--audio=wav:a.wav", "--midi=file:m.mid", "/gm"},
                           dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.Read("s.bin").size(), 16000u);
    // A PNG file starts with the byte 0x89, so its letters begin at position 1.
    EXPECT_EQ(dir.Read("s.png").substr(1, 3), "PNG");
    EXPECT_EQ(dir.Read("a.wav").substr(0, 4), "RIFF");
    EXPECT_FALSE(dir.Read("m.mid").empty());
    EXPECT_NE(dir.Read("r.txt").find("30 Enter\n"), std::string::npos);
    // The spaces keep OUTW lines from matching.
    EXPECT_NE(dir.Read("t.txt").find(" OUT "), std::string::npos);
}

TEST(HostFiles, AFailureWhileTheTerminalShowsThePictureIsToldOnceItIsGivenBack) {
    ScratchDir dir;
    dir.CopyGameData();
    dir.Write("keys.txt", "200 Enter\n1500 Esc\n1800 Esc\n2100 Esc\n");
    const auto run =
        hardening::RunOnTerminal(hardening::ZubiCommand({"--display=terminal", "--clock=virtual", "--audio=none",
                                                         "--snap=300:nodir/s.png", "--input=keys.txt"}),
                                 dir.path(), nullptr, 20000);
    EXPECT_EQ(run.exitCode, host::kOutputFailedExit);
    // ESC [?1049l leaves the alternate screen. The last one is taken and the message looked for
    // after it, because text written to the alternate screen vanishes with it.
    const size_t givenBack = run.output.rfind("\x1b[?1049l");
    // An ASSERT, to end the test here: npos given to the substr below would throw.
    ASSERT_NE(givenBack, std::string::npos);
    EXPECT_NE(run.output.find("zubi: cannot write nodir/s.png: No such file or directory", givenBack),
              std::string::npos)
        << run.output.substr(givenBack);
}

// ---- output files and the game's own files ---------------------------------------------

TEST(HostFiles, OutputsNamingAFileTheGameReadsAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        std::string option;  // as given, with FILE for the path
        std::string path;
        const char* names;  // the game's file it names; nullptr: a file of the user's own
    };
    const std::vector<Case> cases = {
        {"--record=", "SCORES.DAT", "SCORES.DAT"},
        {"--trace=", "scores.dat", "SCORES.DAT"},  // the game finds its files in any letter case
        {"--trace=", "./sub/../MAP.DAT", "MAP.DAT"},
        {"--snap.bin", "link.bin", "SPRITES.DAT"},  // a symbolic link to it
        {"--audio=wav:", "hard.wav", "THEME.DAT"},  // another name of the same file
        {"--midi=file:", "lost", "SCORES.DAT"},     // a link to it, once it is made
        {"--record=", "SCORES.DAT.txt", nullptr},
        {"--trace=", "sub/SCORES.DAT", nullptr},
        {"--audio=wav:", "OTHER.DAT", nullptr},
    };
    for (const Case& c : cases) {
        // With no SCORES.DAT there, its name must be refused as well, though there is no file yet
        // to compare with.
        for (const bool scoresThere : {true, false}) {
            // With SCORES.DAT there, "lost" would be an ordinary link like link.bin, so just the
            // dangling one is tried.
            if (c.path == "lost" && scoresThere) continue;
            ScratchDir dir;
            dir.CopyGameData();
            // The directory must exist for the system to resolve ./sub/../MAP.DAT, and for
            // sub/SCORES.DAT to be written.
            fs::create_directory(dir.path() + "/sub");
            fs::create_symlink("SPRITES.DAT", dir.path() + "/link.bin");
            // A hard link is the file itself under a second name and has no target to follow, so
            // neither its name nor a resolved path gives it away.
            fs::create_hard_link(dir.path() + "/THEME.DAT", dir.path() + "/hard.wav");
            fs::create_symlink("SCORES.DAT", dir.path() + "/lost");
            const std::string scores(49, 'S');
            if (scoresThere) dir.Write("SCORES.DAT", scores);
            // Read before the run and compared after it: a refusal that came once the output was
            // already opened would show as a changed or emptied file.
            const std::string theme = dir.Read("THEME.DAT"), map = dir.Read("MAP.DAT"),
                              sprites = dir.Read("SPRITES.DAT");
            dir.Write("keys.txt", "30 Esc\n");
            std::vector<std::string> args = Writing(c.option, c.path);
            args.push_back("--input=keys.txt");
            const Outcome r = Zubi(args, dir.path());
            const std::string what = c.option + c.path + (scoresThere ? "" : " (no SCORES.DAT)");
            // Names that merely resemble the game's must go through: the run ends with 0 and the
            // output is made.
            if (!c.names) {
                EXPECT_EQ(r.exitCode, 0) << what << ": " << r.err;
                EXPECT_TRUE(dir.Exists(c.path)) << what;
                continue;
            }
            EXPECT_EQ(r.exitCode, host::kBadOptionExit) << what << ": " << r.err;
            EXPECT_EQ(Lines(r.err), 1u) << what << ": " << r.err;
            EXPECT_NE(r.err.find(c.path), std::string::npos) << what << ": " << r.err;
            EXPECT_NE(r.err.find(std::string(c.names) + ", which the game reads"), std::string::npos)
                << what << ": " << r.err;
            EXPECT_EQ(r.out, "") << what;
            // A missing file reads as an empty text here. Without SCORES.DAT before the run it
            // must not be filled by it, which is what writing through "lost" would do.
            EXPECT_EQ(dir.Exists("SCORES.DAT") ? dir.Read("SCORES.DAT") : "", scoresThere ? scores : "") << what;
            // Checks that --trace=scores.dat left no new file under the lower-case name either.
            EXPECT_EQ(dir.Exists("scores.dat") && !scoresThere, false) << what;
            EXPECT_EQ(dir.Read("THEME.DAT"), theme) << what;
            EXPECT_EQ(dir.Read("MAP.DAT"), map) << what;
            EXPECT_EQ(dir.Read("SPRITES.DAT"), sprites) << what;
        }
    }
}

// ---- the idle stop of the virtual clock ------------------------------------------------

TEST(HostFiles, TheIdleStopCountsFromTheLastInputDeliveredNotFromTheScriptsEnd) {
    ScratchDir dir;
    dir.CopyGameData();
    // Ten minutes of play are 144,000 ticks; the second key would come after
    // thirteen years of game time.
    dir.Write("keys.txt", "30 Enter\n99999999999 Esc\n");
    const Outcome r = Zubi({"--input=keys.txt"}, dir.path(), 30);
    EXPECT_FALSE(r.timedOut);
    // 255 comes from zubi stopping by itself; the time limit's SIGKILL would give 137. Had the far
    // key held off the stop, the run would have had to play on towards tick 99,999,999,999.
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.err, "zubi: no more input with the virtual clock; stopping\n");
}

}  // namespace
