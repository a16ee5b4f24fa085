// SPDX-License-Identifier: MIT
// Two games that end at the same moment in one directory: both saves
// succeed, SCORES.DAT is then the whole table of one of them, and nothing
// else is left beside it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "e2e/hardening.h"

namespace {

namespace fs = std::filesystem;

pid_t Start(const std::string& dir, const std::string& script) {
    const auto command = hardening::ZubiCommand(
        {"--display=none", "--clock=virtual", "--audio=none", "--midi=none", "--input=" + script});
    return hardening::Spawn(command, dir);
}

int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::set<std::string> Files(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

TEST(ScoresRace, TwoSavesAtOnceBothSucceedAndOneWholeTableIsKept) {
    harness::ScratchDir dir;
    dir.CopyGameData();
    // One leaves at the title and keeps the last score of the file; the
    // other plays a game, whose score of 0 becomes the last score.
    dir.Write("title.txt", "1 Esc\n40 Esc\n400 Esc\n");
    dir.Write("game.txt", "100 Enter\n300 Esc\n700 Esc\n1200 Esc\n");
    std::string old(49, '\0');
    for (int i = 0; i < 5; ++i) old[9 * i] = static_cast<char>(100 - i), old[9 * i + 4] = 0;
    old[45] = 42;
    old += "trailing bytes";

    auto alone = [&](const char* script) {
        dir.Write("SCORES.DAT", old);
        EXPECT_EQ(Wait(Start(dir.path(), script)), 0);
        return dir.Read("SCORES.DAT");
    };
    const std::string byTitle = alone("title.txt"), byGame = alone("game.txt");
    ASSERT_EQ(byTitle.size(), 49u);
    ASSERT_EQ(byGame.size(), 49u);
    ASSERT_NE(byTitle, byGame);
    const auto files = Files(dir.path());

    for (int round = 0; round < 40; ++round) {
        dir.Write("SCORES.DAT", old);
        // Two of each, so that some of them end together.
        const pid_t a = Start(dir.path(), "title.txt"), b = Start(dir.path(), "title.txt");
        const pid_t c = Start(dir.path(), "game.txt"), d = Start(dir.path(), "game.txt");
        const int codes[] = {Wait(a), Wait(b), Wait(c), Wait(d)};
        for (int code : codes) ASSERT_EQ(code, 0) << "round " << round;
        const std::string left = dir.Read("SCORES.DAT");
        ASSERT_TRUE(left == byTitle || left == byGame) << "round " << round << ": " << left.size() << " bytes";
        ASSERT_EQ(Files(dir.path()), files) << "round " << round;
    }
}

}  // namespace
