// SPDX-License-Identifier: MIT
// Where the table is kept.  A game directory that takes no new file (an
// immutable one, or one the player may not write): with a SCORES.DAT the
// player may write, the start says that the table will be rewritten in
// place, and the game keeps its score there; without one, the start says
// that the scores cannot be kept, and the save stops the program with the
// DOS error; never the old table with exit code 0.  A SCORES.DAT that is a
// symbolic link (a table shared by several directories): the file it leads
// to takes the new table in one step, and the link stays.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "e2e/hardening.h"

namespace {

namespace fs = std::filesystem;

// Five low entries: a game with a dot eaten places first.
std::string LowTable() {
    std::string s;
    const char* initials[] = {"AAA", "BBB", "CCC", "DDD", "EEE"};
    for (int i = 0; i < 5; ++i) {
        s += static_cast<char>(50 - 10 * i);
        s += std::string(3, '\0');
        s += '\3';
        s += initials[i];
        s += '\0';
    }
    return s + std::string(4, '\0');
}

// A game that places first in the low table, then Esc for the initials and
// Esc on the title (a game that does not place leaves at the first).
constexpr const char* kPlacing = "300 Enter\n700 Enter\n900 Right\n2000 Esc\n2400 Esc\n2800 Esc\n";

// The identity of "nobody" for a root test, so that file permissions bind.
constexpr const char* kNobody = "65534";
constexpr uid_t kNobodyId = 65534;

struct Outcome {
    int exitCode = -1;
    std::string out, err;
};

// Runs zubi in `cwd` with the placing game; its standard output and error
// go to files of `logs`.  `asOrdinaryUser`: as nobody when the test is root.
Outcome Play(const std::string& cwd, const std::string& logs, const std::vector<std::string>& args,
             bool asOrdinaryUser) {
    std::vector<std::string> command{"/usr/bin/env", "XDG_CONFIG_HOME=" + logs};
    if (asOrdinaryUser && ::geteuid() == 0)
        command.insert(command.end(), {"/usr/bin/setpriv", std::string("--reuid=") + kNobody,
                                       std::string("--regid=") + kNobody, "--clear-groups"});
    for (const std::string& a : hardening::ZubiCommand(
             {"--display=none", "--clock=virtual", "--audio=none", "--midi=none", "--input=" + logs + "/keys.txt"}))
        command.push_back(a);
    command.insert(command.end(), args.begin(), args.end());
    const std::string outPath = logs + "/out.txt", errPath = logs + "/err.txt";
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t pid = hardening::Spawn(command, cwd, out, err);
    ::close(out);
    ::close(err);
    int status = 0;
    ::waitpid(pid, &status, 0);
    Outcome r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = harness::ReadFile(outPath);
    r.err = harness::ReadFile(errPath);
    return r;
}

// Sets or clears the immutable flag of a directory; answers whether it could.
bool SetImmutable(const std::string& dir, bool on) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

enum class Lock { Immutable, NotWritable };
enum class Scores { Writable, ReadOnly, None };

struct Form {
    Lock lock;
    Scores scores;
    bool gameDirGiven;
};

std::string Name(const Form& f) {
    return std::string(f.lock == Lock::Immutable ? "immutable" : "not writable") +
           (f.scores == Scores::Writable   ? ", a writable SCORES.DAT"
            : f.scores == Scores::ReadOnly ? ", a read-only SCORES.DAT"
                                           : ", no SCORES.DAT") +
           (f.gameDirGiven ? ", --game-dir" : ", the directory started in");
}

// A scratch directory with logs/ (the script and the outputs) that an
// ordinary user may read, and the table that the placing game leaves.
struct ScoresFile : ::testing::Test {
    harness::ScratchDir dir;
    std::string logs = dir.path() + "/logs";
    std::string placed;
    void SetUp() override {
        fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
        fs::create_directories(logs);
        fs::permissions(logs, fs::perms::all);
        dir.Write("logs/keys.txt", kPlacing);
        fs::permissions(logs + "/keys.txt", fs::perms::all);
        // In a directory that takes files.
        fs::create_directories(dir.path() + "/free");
        for (const char* f : {"MAP.DAT", "TEXTS.DAT"})
            fs::copy_file(std::string(ZUBI_GAME_DIR) + "/" + f, dir.path() + "/free/" + f);
        dir.Write("free/SCORES.DAT", LowTable());
        const Outcome free = Play(dir.path() + "/free", logs, {}, false);
        ASSERT_EQ(free.exitCode, 0) << free.err;
        ASSERT_EQ(free.err, "");
        placed = dir.Read("free/SCORES.DAT");
        ASSERT_EQ(placed.size(), 49u);
        ASSERT_EQ(placed.substr(0, 5), std::string("\x96\0\0\0\0", 5)) << "the game places first";
        fs::remove_all(dir.path() + "/free");
    }
    std::set<std::string> Files(const std::string& sub) const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path() + "/" + sub)) names.insert(e.path().filename().string());
        return names;
    }
};

TEST_F(ScoresFile, ADirectoryThatTakesNoFileKeepsTheTableInPlaceOrStopsWithTheDosError) {
    int tried = 0;
    for (const Lock lock : {Lock::Immutable, Lock::NotWritable}) {
        for (const Scores scores : {Scores::Writable, Scores::ReadOnly, Scores::None}) {
            for (const bool given : {false, true}) {
                const Form form{lock, scores, given};
                SCOPED_TRACE(Name(form));
                // The game directory: where zubi is started (with data files
                // of its own), or a directory of its own named by --game-dir.
                const std::string game = dir.path() + "/game";
                fs::remove_all(game);
                fs::create_directories(game);
                if (!given) {
                    for (const char* f : {"MAP.DAT", "TEXTS.DAT"})
                        fs::copy_file(std::string(ZUBI_GAME_DIR) + "/" + f, game + "/" + f);
                }
                if (scores != Scores::None) {
                    dir.Write("game/SCORES.DAT", LowTable());
                    fs::permissions(game + "/SCORES.DAT",
                                    scores == Scores::Writable ? fs::perms(0666) : fs::perms(0444));
                }
                const std::string cwd = given ? dir.path() : game;
                const std::vector<std::string> args =
                    given ? std::vector<std::string>{"--game-dir=game"} : std::vector<std::string>{};
                const std::string shown = given ? "game" : game;
                Outcome r;
                if (lock == Lock::Immutable) {
                    if (!SetImmutable(game, true)) continue;  // no such flag here (or not root)
                    r = Play(cwd, logs, args, false);
                    ASSERT_TRUE(SetImmutable(game, false));
                } else {
                    // The player's own directory and files, which the
                    // player may not write.
                    if (::geteuid() == 0) {
                        for (const auto& e : fs::directory_iterator(game))
                            ASSERT_EQ(::chown(e.path().c_str(), kNobodyId, kNobodyId), 0);
                        ASSERT_EQ(::chown(game.c_str(), kNobodyId, kNobodyId), 0);
                    }
                    fs::permissions(game, fs::perms(0555));
                    r = Play(cwd, logs, args, true);
                    fs::permissions(game, fs::perms(0755));
                }
                ++tried;
                const std::string table = dir.Exists("game/SCORES.DAT") ? dir.Read("game/SCORES.DAT") : "";
                if (scores == Scores::Writable) {
                    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
                    EXPECT_EQ(table, placed) << "the table is written in place";
                    EXPECT_EQ(r.err.rfind("zubi: the game directory " + shown + " cannot be written (", 0), 0u)
                        << r.err;
                    EXPECT_NE(r.err.find("): the scores are kept by rewriting SCORES.DAT in place, not atomically\n"),
                              std::string::npos)
                        << r.err;
                } else {
                    EXPECT_EQ(r.exitCode, 5) << r.out << r.err;
                    EXPECT_NE(r.out.find("Runtime error 005 at creating SCORES.DAT."), std::string::npos) << r.out;
                    EXPECT_EQ(table, scores == Scores::None ? "" : LowTable());
                    const std::string says = "zubi: scores cannot be kept: the game directory " + shown;
                    EXPECT_EQ(r.err.rfind(says + " cannot be written: ", 0), 0u) << r.err;
                }
                EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
                EXPECT_NE(r.out.find("Initializing Sprites System"), std::string::npos) << "the game played";
                // Whatever happened, never the old table with success.
                EXPECT_FALSE(r.exitCode == 0 && table != placed);
            }
        }
    }
    if (tried == 0) GTEST_SKIP() << "no directory here refuses its owner";
}

TEST_F(ScoresFile, ASymbolicLinkIsWrittenThroughAtTheFileItLeadsTo) {
    struct Case {
        const char* what;
        const char* link;  // game/SCORES.DAT (or the name given) leads here
        const char* name;  // the link's name in the game directory
        bool tableThere;   // shared/SCORES.DAT exists before the run
    };
    const std::string shared = dir.path() + "/shared";
    const Case cases[] = {
        {"a relative link", "../shared/SCORES.DAT", "SCORES.DAT", true},
        {"an absolute link", "", "SCORES.DAT", true},
        {"a link to a link", "../shared/LINK", "SCORES.DAT", true},
        {"a link in lower case", "../shared/SCORES.DAT", "scores.dat", true},
        {"a link that leads to no file yet", "../shared/SCORES.DAT", "SCORES.DAT", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir.path() + "/game");
        fs::remove_all(shared);
        fs::create_directories(dir.path() + "/game");
        fs::create_directories(shared);
        for (const char* f : {"MAP.DAT", "TEXTS.DAT"})
            fs::copy_file(std::string(ZUBI_GAME_DIR) + "/" + f, dir.path() + "/game/" + f);
        if (c.tableThere) {
            dir.Write("shared/SCORES.DAT", LowTable());
            fs::permissions(shared + "/SCORES.DAT", fs::perms(0664));  // a table several players write
        }
        fs::create_symlink("SCORES.DAT", shared + "/LINK");
        const std::string to = *c.link ? c.link : shared + "/SCORES.DAT";
        fs::create_symlink(to, dir.path() + "/game/" + c.name);
        const auto before = Files("game");

        const Outcome r = Play(dir.path() + "/game", logs, {}, false);
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(fs::is_symlink(dir.path() + "/game/" + c.name)) << "the link stays a link";
        EXPECT_EQ(fs::read_symlink(dir.path() + "/game/" + c.name).string(), to);
        const std::string table = dir.Read("shared/SCORES.DAT");
        if (c.tableThere) {
            EXPECT_EQ(table, placed);
            EXPECT_EQ(fs::status(shared + "/SCORES.DAT").permissions(), fs::perms(0664));
        } else {
            // The default table with the game's score as the last one.
            EXPECT_EQ(table.size(), 49u);
        }
        // Nothing else is left on either side but the replay of the game
        // that placed, beside the table.
        EXPECT_EQ(Files("game"), before);
        if (c.tableThere) EXPECT_EQ(Files("shared"), (std::set<std::string>{"LINK", "SCORES.DAT", "best-1.replay"}));
        else EXPECT_EQ(Files("shared"), (std::set<std::string>{"LINK", "SCORES.DAT"}));
    }
}

TEST_F(ScoresFile, ALinkWhoseTargetsDirectoryTakesNoFileIsRewrittenInPlaceOrStops) {
    const std::string shared = dir.path() + "/shared";
    for (const bool writable : {true, false}) {
        SCOPED_TRACE(writable ? "a writable table" : "a read-only table");
        fs::remove_all(dir.path() + "/game");
        fs::create_directories(dir.path() + "/game");
        fs::create_directories(shared);
        for (const char* f : {"MAP.DAT", "TEXTS.DAT"})
            fs::copy_file(std::string(ZUBI_GAME_DIR) + "/" + f, dir.path() + "/game/" + f);
        dir.Write("shared/SCORES.DAT", LowTable());
        fs::permissions(shared + "/SCORES.DAT", writable ? fs::perms(0664) : fs::perms(0444));
        fs::create_symlink(shared + "/SCORES.DAT", dir.path() + "/game/SCORES.DAT");
        if (!SetImmutable(shared, true)) GTEST_SKIP() << "no immutable directories here (or not root)";
        const Outcome r = Play(dir.path() + "/game", logs, {}, false);
        ASSERT_TRUE(SetImmutable(shared, false));
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        if (writable) {
            EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
            EXPECT_EQ(dir.Read("shared/SCORES.DAT"), placed);
            EXPECT_EQ(r.err, "zubi: the directory " + shared + " of the table that SCORES.DAT leads to cannot be " +
                                 "written (Operation not permitted): the scores are kept by rewriting " + shared +
                                 "/SCORES.DAT in place, not atomically\n");
        } else {
            EXPECT_EQ(r.exitCode, 5) << r.out << r.err;
            EXPECT_NE(r.out.find("Runtime error 005 at writing SCORES.DAT."), std::string::npos) << r.out;
            EXPECT_EQ(dir.Read("shared/SCORES.DAT"), LowTable());
            EXPECT_EQ(r.err.rfind("zubi: scores cannot be kept: the directory " + shared, 0), 0u) << r.err;
        }
        EXPECT_TRUE(fs::is_symlink(dir.path() + "/game/SCORES.DAT"));
        EXPECT_EQ(Files("game"), (std::set<std::string>{"MAP.DAT", "TEXTS.DAT", "SCORES.DAT"}));
        EXPECT_EQ(Files("shared"), std::set<std::string>{"SCORES.DAT"});
    }
}

}  // namespace
