// SPDX-License-Identifier: MIT
// Replays: a run recorded in the terminal, in a window or from a script
// verifies headless; every kind of tampering is caught with its own line;
// a game that places keeps its replay beside SCORES.DAT, and --replay=best
// plays it; neither --verify nor --replay writes in the game directory.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "e2e/hardening.h"
#include "harness/harness.h"
#ifdef ZUBI_TEST_X11
#include "e2e/xserver.h"
#endif

namespace {

namespace fs = std::filesystem;

// SCORES.DAT with five entries of 5 points: a game with a dot eaten places
// first.
std::string LowTable() {
    std::string s;
    for (int i = 0; i < 5; ++i) s += std::string("\x05\0\0\0\x03OLD\0", 9);
    return s + std::string(4, '\0');
}

// Two games of a player who turns every sixth of a second: the first ends
// with ESC after about forty seconds, and its initials are typed; the second
// is left at once with ESC; then the title is left.
std::string TwoGames() {
    std::string s = "# two games\n100 Enter\n";
    const char* turns[] = {"Left", "Up", "Right", "Down", "Left", "Down", "Right", "Up"};
    int k = 0;
    for (int t = 900; t < 9000; t += 40) s += std::to_string(t) + " " + turns[k++ % 8] + "\n";
    s += "9100 Esc\n9600 A\n9700 B\n9800 C\n";
    s += "11000 Enter\n11800 Esc\n13000 Esc\n";
    return s;
}

std::vector<std::string> Quiet(std::vector<std::string> args) {
    for (const char* a : {"--audio=none", "--midi=none"}) args.emplace_back(a);
    return args;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The value of the line "#: KEY VALUE".
std::string Tagged(const std::string& text, const std::string& key) {
    std::smatch m;
    return std::regex_search(text, m, std::regex("#: " + key + " ([^\n]*)\n")) ? m[1].str() : std::string();
}

struct Recorded : ::testing::Test {
    void SetUp() override {
        dir.CopyGameData();
        dir.Write("SCORES.DAT", LowTable());
        dir.Write("keys.txt", TwoGames());
        const auto run = harness::RunZubi(Quiet({"--input=keys.txt", "--record=run.replay"}), dir.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        text = dir.Read("run.replay");
    }
    harness::Process Verify(const std::string& replay) {
        dir.Write("tampered.replay", replay);
        return harness::RunZubi({"--verify=tampered.replay"}, dir.path());
    }
    harness::ScratchDir dir;
    std::string text;
};

TEST_F(Recorded, DescribesItselfAndPlaysAsAScript) {
    EXPECT_TRUE(text.starts_with("# zubi replay 1\n"));
    EXPECT_EQ(Tagged(text, "machine"), "vga");
    EXPECT_EQ(Tagged(text, "opl"), "accurate");
    EXPECT_EQ(Tagged(text, "scores"),
              "05000000034f4c440005000000034f4c440005000000034f4c4400050000000"
              "34f4c440005000000034f4c440000000000");
    EXPECT_NE(text.find("#: file MAP.DAT "), std::string::npos);
    EXPECT_NE(text.find("#: game 2 tick "), std::string::npos);
    EXPECT_NE(text.find("\n#: end "), std::string::npos);
    // As an input script it is the run it records.
    const std::string table = dir.Read("SCORES.DAT");
    dir.Write("SCORES.DAT", LowTable());
    const auto again = harness::RunZubi(Quiet({"--input=run.replay"}), dir.path());
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(dir.Read("SCORES.DAT"), table);
}

TEST_F(Recorded, VerifiesInOneLineAndWritesNothingInTheGameDirectory) {
    const std::string table = dir.Read("SCORES.DAT");
    std::vector<std::string> before;
    for (const auto& e : fs::directory_iterator(dir.path())) before.push_back(e.path().filename().string());
    const auto run = harness::RunZubi({"--verify=run.replay"}, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(
        std::regex_match(run.out, std::regex("verified: 2 games, best [1-9][0-9,]* \\(level 1\\), 0:5[0-9] of play\n")))
        << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(dir.Read("SCORES.DAT"), table);
    std::vector<std::string> after;
    for (const auto& e : fs::directory_iterator(dir.path())) after.push_back(e.path().filename().string());
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
}

// Each change to a replay is caught, each with its own line and exit code 65.
TEST_F(Recorded, EveryTamperingIsCaughtWithItsOwnMessage) {
    const std::string score = Tagged(text, "game 1 tick [0-9]+ score");
    ASSERT_FALSE(score.empty());
    const std::string game1 = "score " + score;
    const struct {
        const char* what;
        std::string replay;
        const char* message;
    } cases[] = {
        {"an event changed", Replace(text, "\n1020 Down\n", "\n1020 Up\n"),
         "the events are not those the replay was made with"},
        {"an event added", Replace(text, "\n1020 Down\n", "\n1020 Down\n1021 Up\n"),
         "the events are not those the replay was made with"},
        {"the claimed score changed", Replace(text, game1, "score 99990 level 1"),
         ": the file says score 99,990, the run gives "},
        {"a checkpoint's picture changed", Replace(text, " level 1 picture ", " level 1 picture 0"),
         "tick 2,400: the picture is not the one the file says"},
        {"the final table changed", Replace(text, "#: table ", "#: table 00"),
         ": the table of high scores is not the one the file says"},
        {"a data file's digest changed", Replace(text, "#: file MAP.DAT ", "#: file MAP.DAT 0"),
         "the data file MAP.DAT is not the one the replay was made with"},
        {"cut short", text.substr(0, text.size() / 2), "the file is cut short"},
        {"cut before its last line", text.substr(0, text.rfind("#: events")), "the file is cut short"},
        {"no replay", "100 Enter\n", "no zubi replay"},
        {"a later format", Replace(text, "# zubi replay 1", "# zubi replay 2"), "a replay of format 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = Verify(c.replay);
        EXPECT_EQ(run.exitCode, 65);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

// A data file of the game directory that differs from the replay's is named.
TEST_F(Recorded, AChangedDataFileIsNamed) {
    std::string maze = dir.Read("MAP.DAT");
    maze[maze.size() / 2] ^= 1;
    dir.Write("MAP.DAT", maze);
    const auto run = harness::RunZubi({"--verify=run.replay"}, dir.path());
    EXPECT_EQ(run.exitCode, 65);
    EXPECT_EQ(run.err, "zubi: run.replay: the data file MAP.DAT is not the one the replay was made with\n");
    const auto watch = harness::RunZubi({"--replay=run.replay"}, dir.path());
    EXPECT_EQ(watch.exitCode, 65);
    EXPECT_NE(watch.err.find("(--replay-anyway plays it)"), std::string::npos);
    const auto anyway = harness::RunZubi({"--replay=run.replay", "--replay-anyway"}, dir.path());
    EXPECT_NE(anyway.err.find("warning: the data file MAP.DAT is not the one"), std::string::npos) << anyway.err;
}

TEST_F(Recorded, AnotherVersionIsNamedAndStillVerifies) {
    const auto run = Verify(Replace(text, "#: program " + Tagged(text, "program"), "#: program 0.9"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("this replay was made by zubi 0.9; this is zubi "), std::string::npos) << run.err;
}

// The first game places first and keeps its replay; a later run's better
// game takes its place and moves it down; --replay=best plays the best.
TEST_F(Recorded, APlacingGameKeepsItsReplayBesideTheTable) {
    ASSERT_TRUE(dir.Exists("best-1.replay"));
    EXPECT_FALSE(dir.Exists("best-2.replay"));  // the second game scored nothing
    const std::string kept = dir.Read("best-1.replay");
    EXPECT_EQ(Tagged(kept, "end"),
              Tagged(text, "game 1 tick").substr(0, Tagged(text, "game 1 tick").find(' ')) + " game");
    const auto verified = harness::RunZubi({"--verify=best-1.replay"}, dir.path());
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    EXPECT_TRUE(verified.out.starts_with("verified: 1 game, best ")) << verified.out;

    const std::string table = dir.Read("SCORES.DAT");
    const auto watched = harness::RunZubi({"--replay=best"}, dir.path());
    EXPECT_EQ(watched.exitCode, 0) << watched.err;
    EXPECT_NE(watched.err.find("the replay ends"), std::string::npos) << watched.err;
    EXPECT_EQ(dir.Read("SCORES.DAT"), table);
    const auto none = harness::RunZubi({"--replay=3"}, dir.path());
    EXPECT_EQ(none.exitCode, 64);
    EXPECT_NE(none.err.find("no replay is kept for entry 3 of the table"), std::string::npos) << none.err;

    // The same game again, from a table where it places below the first.
    const std::string first = dir.Read("best-1.replay");
    const auto again = harness::RunZubi(Quiet({"--input=keys.txt"}), dir.path());
    ASSERT_EQ(again.exitCode, 0) << again.err;
    ASSERT_TRUE(dir.Exists("best-2.replay"));
    EXPECT_EQ(dir.Read("best-1.replay"), first);
    EXPECT_TRUE(harness::RunZubi({"--verify=best-2.replay"}, dir.path()).out.starts_with("verified: 1 game,"));
}

// A directory that takes no new file keeps the score (rewritten in place)
// and loses only the replay; the one line at the start says so.
TEST(KeptReplays, AReadOnlyDirectoryLosesOnlyTheReplay) {
    // The game directory holds the table alone, over the data files beside
    // the binary.
    harness::ScratchDir dir;
    dir.Write("SCORES.DAT", LowTable());
    dir.Write("keys.txt", TwoGames());
    for (const auto& e : fs::directory_iterator(dir.path())) ::chmod(e.path().c_str(), 0644);
    ::chmod((dir.path() + "/SCORES.DAT").c_str(), 0666);
    ::chmod(dir.path().c_str(), 0555);
    // As nobody when the test is root, so that the permissions bind.
    std::vector<std::string> command{"/usr/bin/env", "XDG_CONFIG_HOME=/nonexistent"};
    if (::geteuid() == 0)
        command.insert(command.end(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    for (const std::string& a : hardening::ZubiCommand(
             Quiet({"--display=none", "--clock=virtual", "--input=keys.txt", "--game-dir=" + dir.path()})))
        command.push_back(a);
    const std::string err = fs::temp_directory_path() / ("zubi-replay-err-" + std::to_string(::getpid()));
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t pid = hardening::Spawn(command, dir.path(), -1, errFd);
    ::close(errFd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::chmod(dir.path().c_str(), 0755);
    const std::string told = harness::ReadFile(err);
    fs::remove(err);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << told;
    EXPECT_NE(dir.Read("SCORES.DAT"), LowTable());
    EXPECT_FALSE(dir.Exists("best-1.replay"));
    EXPECT_EQ(told.rfind("zubi: the game directory " + dir.path() + " cannot be written (", 0), 0u) << told;
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
}

// A replay that cannot be written (a directory in its way; so a full disk)
// is told in one line, and the score is kept.
TEST(KeptReplays, AReplayThatCannotBeWrittenIsToldAndTheScoreKept) {
    harness::ScratchDir dir;
    dir.CopyGameData();
    dir.Write("SCORES.DAT", LowTable());
    dir.Write("keys.txt", TwoGames());
    fs::create_directory(dir.path() + "/best-1.replay");
    const auto run = harness::RunZubi(Quiet({"--input=keys.txt"}), dir.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(dir.Read("SCORES.DAT"), LowTable());
    EXPECT_EQ(run.err.rfind("zubi: cannot keep the replay of entry 1 in ", 0), 0u) << run.err;
    EXPECT_TRUE(run.err.ends_with(" (the score is kept)\n")) << run.err;
    EXPECT_TRUE(fs::is_empty(dir.path() + "/best-1.replay"));
}

// An hour of play verifies in well under two seconds.
TEST(KeptReplays, AnHourVerifiesInUnderTwoSeconds) {
    harness::ScratchDir dir;
    dir.CopyGameData();
    // A game every five minutes, each lost by an eater that turns left and up.
    std::string keys = "# an hour\n";
    for (int game = 0; game < 12; ++game) {
        const int t = 1000 + game * 72000;
        keys += std::to_string(t) + " Enter\n";
        for (int k = t + 900; k < t + 60000; k += 60) keys += std::to_string(k) + (k % 120 ? " Left\n" : " Up\n");
    }
    keys += "866000 Esc\n";
    dir.Write("keys.txt", keys);
    ASSERT_EQ(harness::RunZubi(Quiet({"--input=keys.txt", "--record=hour.replay"}), dir.path()).exitCode, 0);
    const auto start = std::chrono::steady_clock::now();
    const auto run = harness::RunZubi({"--verify=hour.replay"}, dir.path());
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("verified: 12 games")) << run.out;
    EXPECT_NE(run.out.find(", 1:00:"), std::string::npos) << run.out;
    EXPECT_LT(s, 2.0);
}

// ---- recorded where a player plays: the real clock, keys as they come

// A game in the terminal: ENTER, turns, ESC, initials, ESC on the title;
// without sound, and with the sound heard (SDL's audio, on its dummy driver
// unless SDL_AUDIODRIVER says otherwise).
class RecordedInTheTerminal : public ::testing::TestWithParam<const char*> {};

TEST_P(RecordedInTheTerminal, ItVerifies) {
    if (!std::getenv("SDL_AUDIODRIVER")) ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    harness::ScratchDir dir;
    dir.CopyGameData();
    dir.Write("SCORES.DAT", LowTable());
    const char* turns[] = {"\x1b[D", "\x1b[A", "\x1b[C", "\x1b[B"};
    // What is typed when: ENTER, ten seconds of turns, ESC, the initials, ESC.
    std::vector<std::pair<int, std::string>> keys{{1500, "\r"}};
    for (int ms = 4000, k = 0; ms < 14000; ms += 170, ++k) keys.emplace_back(ms, turns[k % 4]);
    for (auto [ms, key] : {std::pair{14000, "\x1b"}, {16000, "X"}, {16500, "Y"}, {17000, "Z"}, {21000, "\x1b"}})
        keys.emplace_back(ms, key);
    size_t next = 0;
    const auto run = hardening::TypeOnTerminal(
        hardening::ZubiCommand({"--display=terminal", GetParam(), "--midi=none", "--record=live.replay"}), dir.path(),
        [&](int ms) -> std::string {
            std::string typed;
            for (; next < keys.size() && keys[next].first <= ms; ++next) typed += keys[next].second;
            return typed;
        },
        60000);
    ASSERT_EQ(run.exitCode, 0);
    const auto verified = harness::RunZubi({"--verify=live.replay"}, dir.path());
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    EXPECT_TRUE(verified.out.starts_with("verified: 1 game, best ")) << verified.out;
    EXPECT_TRUE(dir.Exists("best-1.replay"));
    EXPECT_EQ(harness::RunZubi({"--verify=best-1.replay"}, dir.path()).exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Sound, RecordedInTheTerminal, ::testing::Values("--audio=none", "--audio=sdl"),
                         [](const auto& info) { return harness::CaseName(info.param); });

#ifdef ZUBI_TEST_X11
// A game in a window, the keys sent to it by the X server: ended with ESC
// and left from the title, or left by closing the window during the game.
TEST(RecordedLive, InAWindowItVerifies) {
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "the window closed in the game" : "ESC");
        hardening::XServer x;
        if (!x.display()) GTEST_SKIP() << "no Xvfb to open a window on";
        harness::ScratchDir dir;
        dir.CopyGameData();
        dir.Write("SCORES.DAT", LowTable());
        const char* previous = std::getenv("DISPLAY");
        const std::string display = previous ? previous : "";
        ::setenv("DISPLAY", x.name().c_str(), 1);
        const std::string asan = hardening::LeakChecksOff();
        const KeySym turns[] = {XK_Left, XK_Up, XK_Right, XK_Down};
        Window w = 0;
        int last = -1000, step = 0;
        const auto run = hardening::RunPlain(
            hardening::ZubiCommand(
                {"--display=window", "--unfocused=run", "--audio=none", "--midi=none", "--record=live.replay"}),
            dir.path(),
            [&](pid_t, int ms) {
                if (!w) w = x.Find("ZUBI ZUBI");
                if (!w || ms - last < 150) return;
                last = ms;
                ++step;
                // ENTER, ten seconds of turns, ESC, three initials, ESC.
                if (step == 10) x.Key(w, XK_Return);
                else if (step > 20 && step < 80) x.Key(w, turns[step % 4]);
                else if (step == 80 && closed) x.Close("ZUBI ZUBI");
                else if (step == 80) x.Key(w, XK_Escape);
                else if (!closed && (step == 95 || step == 98 || step == 101)) x.Key(w, XK_a);
                else if (!closed && step == 125) x.Key(w, XK_Escape);
            },
            60000);
        if (previous) ::setenv("DISPLAY", display.c_str(), 1);
        else ::unsetenv("DISPLAY");
        ASSERT_EQ(run.exitCode, 0);
        EXPECT_EQ(dir.Read("live.replay").find("#: leave ") != std::string::npos, closed);
        const auto verified = harness::RunZubi({"--verify=live.replay"}, dir.path());
        EXPECT_EQ(verified.exitCode, 0) << verified.err;
        EXPECT_TRUE(verified.out.starts_with("verified: 1 game, best ")) << verified.out;
        EXPECT_EQ(harness::RunZubi({"--verify=best-1.replay"}, dir.path()).exitCode, 0);
    }
}
#endif

}  // namespace
