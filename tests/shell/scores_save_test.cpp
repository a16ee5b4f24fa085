// SPDX-License-Identifier: MIT
// How the table reaches SCORES.DAT: through a file of its own that replaces
// the old table in one step, or in place where the directory takes no new
// file; whatever fails, the player is told of SCORES.DAT and nothing else
// is left in the directory.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "harness/harness.h"
#include "shell/scores.h"

namespace {

namespace fs = std::filesystem;
using shell::ScoreTable;

std::set<std::string> Files(const harness::ScratchDir& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename().string());
    return names;
}

// A table of 49 bytes whose best score is `best`.
std::string Table(int32_t best) {
    ScoreTable t;
    shell::SetDefaultScores(t);
    t.entries[0].score = best;
    uint8_t bytes[shell::kScoreFileBytes];
    shell::EncodeScores(t, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Loads the table, puts a new best score in it and saves it.
int LoadChangeSave(harness::Pc& pc, int32_t best) {
    return pc.Run([&] {
        ScoreTable table;
        shell::LoadScores(table);
        table.entries[0].score = best;
        shell::SaveScores(table);
    });
}

// File permissions bind an ordinary user, not root: a root test takes the
// identity of "nobody" for as long as this lives.
class OrdinaryUser {
public:
    OrdinaryUser() : wasRoot_(::geteuid() == 0) {
        if (wasRoot_) ok_ = ::seteuid(65534) == 0;
    }
    ~OrdinaryUser() {
        if (wasRoot_ && ok_ && ::seteuid(0) != 0) std::abort();
    }
    bool ok() const { return ok_; }

private:
    bool wasRoot_;
    bool ok_ = true;
};

TEST(ScoreSave, AReadOnlyDirectoryWithAWritableFileIsRewrittenInPlace) {
    harness::ScratchDir dir;
    dir.Write("SCORES.DAT", Table(1000));
    ::chmod("SCORES.DAT", 0666);
    ::chmod(dir.path().c_str(), 0555);
    int code = -1;
    {
        OrdinaryUser user;
        if (!user.ok()) GTEST_SKIP() << "cannot take an ordinary user's identity";
        const bool dirTakesFiles = ::faccessat(AT_FDCWD, ".", W_OK, AT_EACCESS) == 0;
        if (!dirTakesFiles) {
            harness::Pc pc;
            code = LoadChangeSave(pc, 2000);
            EXPECT_EQ(pc.host().console, "");
            EXPECT_EQ(pc.m().dos().OpenFiles(), 0);
        }
    }
    ::chmod(dir.path().c_str(), 0700);
    if (code == -1) GTEST_SKIP() << "a read-only directory still takes files here";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(dir.Read("SCORES.DAT"), Table(2000));
    EXPECT_EQ(Files(dir), std::set<std::string>{"SCORES.DAT"});
}

TEST(ScoreSave, FilesOfOtherNamesAreNeitherFollowedNorTouched) {
    harness::ScratchDir dir;
    dir.Write("SCORES.DAT", Table(1000));
    dir.Write("elsewhere", "not a table");
    // What an earlier save may have left, and a link that leads away.
    ASSERT_EQ(::symlink("elsewhere", "SCORES.NEW"), 0);
    dir.Write("SCORES.TMP", "x");
    harness::Pc pc;
    EXPECT_EQ(LoadChangeSave(pc, 2000), 0);
    EXPECT_EQ(dir.Read("SCORES.DAT"), Table(2000));
    EXPECT_EQ(dir.Read("elsewhere"), "not a table");
    EXPECT_TRUE(fs::is_symlink(dir.path() + "/SCORES.NEW"));
    EXPECT_EQ(Files(dir), (std::set<std::string>{"SCORES.DAT", "SCORES.NEW", "SCORES.TMP", "elsewhere"}));
    struct stat st {};
    ASSERT_EQ(::lstat("SCORES.DAT", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

// Every stop of the save names SCORES.DAT and leaves the directory as it was.
struct Refusal {
    const char* what;
    std::function<void(harness::ScratchDir&)> prepare;
    const char* console;
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.what; }
class ScoreSaveRefused : public testing::TestWithParam<Refusal> {};

TEST_P(ScoreSaveRefused, NamesTheTableAndLeavesNoOtherFile) {
    harness::ScratchDir dir;
    GetParam().prepare(dir);
    const auto before = Files(dir);
    harness::Pc pc;
    EXPECT_EQ(LoadChangeSave(pc, 2000), 5);
    EXPECT_EQ(pc.host().console, GetParam().console);
    EXPECT_EQ(Files(dir), before);
    EXPECT_EQ(pc.m().dos().OpenFiles(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScoreSaveRefused,
                         testing::Values(Refusal{"read_only_file",
                                                 [](auto& d) {
                                                     d.Write("SCORES.DAT", Table(1000));
                                                     ::chmod("SCORES.DAT", 0444);
                                                 },
                                                 "Runtime error 005 at writing SCORES.DAT.\r\n"},
                                         Refusal{"directory", [](auto&) { fs::create_directory("SCORES.DAT"); },
                                                 "Runtime error 005 at writing SCORES.DAT.\r\n"},
                                         Refusal{"fifo", [](auto&) { ASSERT_EQ(::mkfifo("SCORES.DAT", 0644), 0); },
                                                 "Runtime error 005 at writing SCORES.DAT.\r\n"},
                                         // A link is written through, but a loop of them leads nowhere.
                                         Refusal{"loop_of_links",
                                                 [](auto&) { ASSERT_EQ(::symlink("SCORES.DAT", "SCORES.DAT"), 0); },
                                                 "Runtime error 005 at writing SCORES.DAT.\r\n"},
                                         Refusal{"link_to_a_read_only_file",
                                                 [](auto& d) {
                                                     d.Write("table", Table(1000));
                                                     ::chmod("table", 0444);
                                                     ASSERT_EQ(::symlink("table", "SCORES.DAT"), 0);
                                                 },
                                                 "Runtime error 005 at writing SCORES.DAT.\r\n"}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
