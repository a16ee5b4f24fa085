// SPDX-License-Identifier: MIT
// SCORES.DAT survives a kill at any moment of its save: the file is always
// the table of before the run or the one the run wrote, never a mixture, a
// short file or nothing.
#include <gtest/gtest.h>

#include <sys/syscall.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "harness/harness.h"
#include "e2e/hardening.h"

namespace {

namespace fs = std::filesystem;

// A table of the file's layout: five entries of score, length, three
// characters and the default flag, then the last score.
std::string Table(int32_t best, int32_t last) {
    std::string s;
    auto put = [&](int32_t v) {
        for (int i = 0; i < 4; ++i) s += static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
    };
    const char* initials[] = {"ZUB", "ABC", "XY ", "Q  ", "KES"};
    for (int i = 0; i < 5; ++i) {
        put(best >> i);
        s += static_cast<char>(i == 3 ? 1 : 3);
        s.append(initials[i], 3);
        s += static_cast<char>(i == 4 ? 1 : 0);
    }
    put(last);
    return s;
}

bool NamesScores(const hardening::Syscall& c) { return c.path.find("SCORES") != std::string::npos; }

TEST(ScoresKill, TheTableIsTheOldOrTheNewOneAtEveryKill) {
    harness::ScratchDir dir;
    dir.CopyGameData();
    // The old file: its bytes after the 49th are dropped by a save, so the
    // new file differs from it even when no game was played.
    const std::string old = Table(123456, 4321) + "trailing bytes";
    dir.Write("script.txt", "1 Esc\n40 Esc\n400 Esc\n");
    const auto command = hardening::ZubiCommand(
        {"--display=none", "--clock=virtual", "--audio=none", "--midi=none", "--input=script.txt"});
    // A kill during the save may leave the new table's own file behind:
    // each run starts from the directory as it was.
    dir.Write("SCORES.DAT", old);
    std::set<std::string> kept;
    for (const auto& e : fs::directory_iterator(dir.path())) kept.insert(e.path().filename().string());
    auto reset = [&] {
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (!kept.contains(e.path().filename().string())) fs::remove(e.path());
        dir.Write("SCORES.DAT", old);
    };

    // The whole run once: where its save begins, how long it goes on, and
    // what it leaves.
    reset();
    size_t total = 0;
    std::vector<size_t> scoreCalls;
    const int code = hardening::RunTraced(command, dir.path(), [&](size_t i, const hardening::Syscall& c, bool entry) {
        if (entry && NamesScores(c)) scoreCalls.push_back(i);
        total = i + 1;
        return false;
    });
    ASSERT_EQ(code, 0);
    ASSERT_FALSE(scoreCalls.empty()) << "the run never touched SCORES.DAT";
    const std::string fresh = dir.Read("SCORES.DAT");
    ASSERT_EQ(fresh.size(), 49u) << "an orderly end writes the 49 bytes of the table";
    // The save begins with the first call on a scores file after the load's
    // open (or with the load itself when that is all there is).
    const size_t saveStart = scoreCalls.size() > 1 ? scoreCalls[1] : scoreCalls[0];
    ASSERT_GT(total, saveStart);

    // Counted from the save's first call: the same calls come in every run,
    // however the run was started.
    size_t kills = 0;
    for (size_t k = 0; saveStart + k < total; ++k) {
        reset();
        size_t seen = 0;  // calls on scores files so far
        size_t anchor = 0;
        bool armed = false;
        const size_t wanted = scoreCalls.size() > 1 ? 2 : 1;
        hardening::RunTraced(command, dir.path(), [&](size_t i, const hardening::Syscall& c, bool entry) {
            if (!armed && entry && NamesScores(c) && ++seen == wanted) {
                armed = true;
                anchor = i;
            }
            return armed && i - anchor == k;
        });
        const std::string left = dir.Read("SCORES.DAT");
        ASSERT_TRUE(left == old || left == fresh)
            << "killed at stop " << k << " of the save: SCORES.DAT holds " << left.size() << " bytes";
        ++kills;
    }
    EXPECT_GT(kills, 4u);
}

}  // namespace
