// SPDX-License-Identifier: MIT
// A signal at any moment of a score save, whether it ends the program or
// asks it to leave: no file of the save is left behind, beside SCORES.DAT
// or beside the file a linked SCORES.DAT leads to, and the table is the old
// or the new one.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "e2e/hardening.h"

namespace {

namespace fs = std::filesystem;

// The process this one traces (the traced zubi), or -1.
pid_t TracedChild() {
    const std::string me = std::to_string(::getpid());
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string status = harness::ReadFile(e.path().string() + "/status");
        if (status.find("\nTracerPid:\t" + me + "\n") != std::string::npos) return std::stoi(name);
    }
    return -1;
}

// The files of a save are named by eight hexadecimal digits.
bool NamesSaveFile(const hardening::Syscall& c) {
    const std::string& p = c.path;
    for (size_t at = p.find('/'); at != std::string::npos; at = p.find('/', at + 1)) {
        const std::string name = p.substr(at + 1, 8);
        const size_t end = at + 9;
        if (name.size() == 8 && name.find_first_not_of("0123456789ABCDEF") == std::string::npos &&
            (end == p.size() || p[end] == ' '))
            return true;
    }
    return false;
}

std::set<std::string> Files(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

struct Signal {
    int number;
    const char* name;
    bool ends;  // ends the program (the others ask it to leave or stop it)
};

class ScoresSignal : public ::testing::TestWithParam<bool> {};

TEST_P(ScoresSignal, NoFileOfTheSaveIsLeftByAnySignal) {
    const bool linked = GetParam();
    // A signal that dumps core must leave no core file either.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    harness::ScratchDir dir;
    fs::create_directories(dir.path() + "/game");
    fs::create_directories(dir.path() + "/shared");
    for (const char* f : {"MAP.DAT", "TEXTS.DAT"})
        fs::copy_file(std::string(ZUBI_GAME_DIR) + "/" + f, dir.path() + "/game/" + f);
    dir.Write("game/script.txt", "1 Esc\n40 Esc\n400 Esc\n");
    // The bytes after the 49th are dropped by a save, so the new table
    // differs from the old one even though no game is played.
    const std::string old = std::string(49, '\x01') + "trailing bytes";
    const std::string table = linked ? "shared/SCORES.DAT" : "game/SCORES.DAT";
    std::set<std::string> kept;  // what each run starts from
    auto reset = [&] {
        for (const char* sub : {"/game", "/shared"})
            for (const auto& e : fs::directory_iterator(dir.path() + sub))
                if (!kept.empty() && !kept.contains(sub + ("/" + e.path().filename().string()))) fs::remove(e.path());
        dir.Write(table, old);
        if (linked && !fs::is_symlink(dir.path() + "/game/SCORES.DAT"))
            fs::create_symlink("../shared/SCORES.DAT", dir.path() + "/game/SCORES.DAT");
    };
    reset();
    const auto game = Files(dir.path() + "/game"), shared = Files(dir.path() + "/shared");
    for (const auto& f : game) kept.insert("/game/" + f);
    for (const auto& f : shared) kept.insert("/shared/" + f);
    const auto command = hardening::ZubiCommand(
        {"--display=none", "--clock=virtual", "--audio=none", "--midi=none", "--input=script.txt"});
    const std::string where = dir.path() + "/game";

    // The whole run once: the entries of system calls from the making of
    // the save's first file to the last call that names one.
    std::vector<size_t> entries;
    size_t first = 0, last = 0;
    bool begun = false;
    ASSERT_EQ(hardening::RunTraced(command, where,
                                   [&](size_t i, const hardening::Syscall& c, bool entry) {
                                       if (!entry) return false;
                                       if (NamesSaveFile(c)) {
                                           if (!begun) first = i;
                                           begun = true;
                                           last = i;
                                       }
                                       if (begun) entries.push_back(i);
                                       return false;
                                   }),
              0);
    ASSERT_TRUE(begun) << "the save made no file of its own";
    const std::string fresh = dir.Read(table);
    ASSERT_EQ(fresh.size(), 49u);
    while (!entries.empty() && entries.back() > last) entries.pop_back();
    ASSERT_GE(entries.size(), 3u);
    ASSERT_EQ(Files(dir.path() + "/game"), game);
    ASSERT_EQ(Files(dir.path() + "/shared"), shared);

    const Signal signals[] = {
        {SIGUSR1, "SIGUSR1", true},  {SIGUSR2, "SIGUSR2", true}, {SIGALRM, "SIGALRM", true},
        {SIGQUIT, "SIGQUIT", true},  {SIGABRT, "SIGABRT", true}, {SIGRTMIN, "SIGRTMIN", true},
        {SIGTERM, "SIGTERM", false}, {SIGHUP, "SIGHUP", false},  {SIGINT, "SIGINT", false},
    };
    for (const Signal& s : signals) {
        // SIGUSR1 at every call of the save; the others as the save's first
        // file is made, halfway and at the last call.
        std::vector<size_t> at;
        if (s.number == SIGUSR1) at = entries;
        else at = {entries[1], entries[entries.size() / 2], entries.back()};
        for (const size_t when : at) {
            SCOPED_TRACE(std::string(s.name) + " at call " + std::to_string(when - first) + " of the save" +
                         (linked ? ", SCORES.DAT a link" : ""));
            reset();
            const int code = hardening::RunTraced(command, where, [&](size_t i, const hardening::Syscall&, bool entry) {
                if (entry && i == when) ::kill(TracedChild(), s.number);
                return false;
            });
            if (s.ends) {
                EXPECT_EQ(code, 128 + s.number);
            }
            EXPECT_EQ(Files(dir.path() + "/game"), game);
            EXPECT_EQ(Files(dir.path() + "/shared"), shared);
            const std::string left = dir.Read(table);
            EXPECT_TRUE(left == old || left == fresh) << left.size() << " bytes";
            if (linked) {
                EXPECT_TRUE(fs::is_symlink(dir.path() + "/game/SCORES.DAT"));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, ScoresSignal, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Linked" : "Plain"); });

}  // namespace
