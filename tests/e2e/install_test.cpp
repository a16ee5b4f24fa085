// SPDX-License-Identifier: MIT
// The installed game: cmake --install puts the binary, the data files and
// the manual page in the places of a game (games/, share/games/zubi), and the
// installed zubi plays from any directory in a game directory of the user's
// own over the installed data; a zubi with its data beside it (a build
// tree) plays from any directory too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "harness/harness.h"
#include "e2e/hardening.h"
#include "host/run/gamedir.h"

namespace {

namespace fs = std::filesystem;

TEST(GameDirectory, TheUsersDirectoryFollowsXdgDataHomeThenHome) {
    EXPECT_EQ(host::UserGameDirectory("/x/data", "/home/u"), "/x/data/zubi");
    EXPECT_EQ(host::UserGameDirectory(nullptr, "/home/u"), "/home/u/.local/share/zubi");
    // A relative XDG_DATA_HOME counts as none.
    EXPECT_EQ(host::UserGameDirectory("data", "/home/u"), "/home/u/.local/share/zubi");
    EXPECT_EQ(host::UserGameDirectory("", "/home/u"), "/home/u/.local/share/zubi");
}

TEST(GameDirectory, OnlyABinaryWithoutDataBesideItIsAnInstalledOne) {
    harness::ScratchDir dir;
    fs::create_directories(dir.path() + "/games");
    fs::create_directories(dir.path() + "/share/games/zubi");
    dir.Write("games/zubi", "");
    EXPECT_EQ(host::InstalledDataDirectory(dir.path() + "/games/zubi"), "") << "no data installed yet";
    dir.Write("share/games/zubi/map.dat", "x");  // letters in any case
    EXPECT_EQ(host::InstalledDataDirectory(dir.path() + "/games/zubi"),
              fs::canonical(dir.path() + "/share/games/zubi").string());
    dir.Write("games/MAP.DAT", "x");
    EXPECT_EQ(host::InstalledDataDirectory(dir.path() + "/games/zubi"), "") << "a build tree or an unpacked copy";
    EXPECT_TRUE(host::HoldsGameData(dir.path() + "/games"));
    EXPECT_FALSE(host::HoldsGameData(dir.path() + "/share/games"));
}

// A build tree of its own: tree/zubi beside its data files, so that the
// scores a run keeps there are the test's alone.
struct BuildTree : ::testing::Test {
    harness::ScratchDir dir;
    std::string tree, zubi;
    void SetUp() override {
        tree = dir.path() + "/tree";
        fs::create_directories(tree);
        for (const char* f : host::kGameDataFiles) fs::copy_file(std::string(ZUBI_GAME_DIR) + "/" + f, tree + "/" + f);
        zubi = tree + "/zubi";
        fs::copy_file(ZUBI_BINARY, zubi);
        fs::permissions(zubi, fs::perms::owner_exec, fs::perm_options::add);
        fs::create_directories(dir.path() + "/here");
        dir.Write("here/keys.txt", "100 Esc\n");
    }
    harness::Process Run(const std::vector<std::string>& args) {
        std::vector<std::string> all{"--audio=none", "--midi=none", "--input=keys.txt", "--trace=trace.txt"};
        all.insert(all.end(), args.begin(), args.end());
        return harness::RunZubi(all, dir.path() + "/here", "", zubi);
    }
};

TEST_F(BuildTree, StartedWhereThereAreNoDataFilesItPlaysInTheDirectoryOfTheBinary) {
    dir.Write("here/SCORES.DAT", "not the game's");  // no data file: this is no game directory
    const auto run = Run({});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(fs::file_size(tree + "/SCORES.DAT"), 49u);
    EXPECT_EQ(dir.Read("here/SCORES.DAT"), "not the game's");
    // The user's own file names still name files where zubi was started.
    EXPECT_TRUE(dir.Exists("here/trace.txt"));
    EXPECT_FALSE(fs::exists(tree + "/trace.txt"));
}

TEST_F(BuildTree, StartedWhereThereAreDataFilesThatDirectoryPlaysOverTheDataBesideTheBinary) {
    // One data file of the player's own: the others come from the tree.
    dir.Write("here/texts.dat", "@help\r\nthe player's own help\r\n@end\r\n@disclaimer\r\nbye\r\n@end\r\n");
    auto run = Run({"/?"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("the player's own help\r\n"), std::string::npos) << run.out;
    run = Run({});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("bye\r\n"), std::string::npos) << "the game played, with the player's texts";
    EXPECT_EQ(fs::file_size(dir.path() + "/here/SCORES.DAT"), 49u);
    EXPECT_FALSE(fs::exists(tree + "/SCORES.DAT"));
    for (const char* f : {"MAP.DAT", "SPRITES.DAT"}) EXPECT_FALSE(dir.Exists(std::string("here/") + f)) << f;
}

TEST_F(BuildTree, AGameDirectoryGivenPlaysOverTheDataBesideTheBinary) {
    const auto run = Run({"--game-dir=mine"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(fs::file_size(dir.path() + "/here/mine/SCORES.DAT"), 49u);
    EXPECT_FALSE(fs::exists(tree + "/SCORES.DAT"));
    EXPECT_FALSE(dir.Exists("here/SCORES.DAT"));
}

TEST(Install, TheInstalledGamePlaysFromAnyDirectoryInTheUsersGameDirectory) {
    const fs::path build = fs::path(ZUBI_GAME_DIR).parent_path();
    if (harness::ReadFile((build / "cmake_install.cmake").string()).find("zubi.6") == std::string::npos)
        GTEST_SKIP() << "this build has no installation rules";
    harness::ScratchDir dir;
    const std::string prefix = dir.path() + "/prefix";
    const std::string install =
        "cmake --install '" + build.string() + "' --prefix '" + prefix + "' > '" + dir.path() + "/install.log' 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << harness::ReadFile(dir.path() + "/install.log");
    const std::string data = prefix + "/share/games/zubi/";
    for (const char* f : host::kGameDataFiles) EXPECT_TRUE(fs::exists(data + f)) << f;
    EXPECT_FALSE(fs::exists(data + "SCORES.DAT"));
    EXPECT_TRUE(fs::exists(prefix + "/share/man/man6/zubi.6.gz"));
    ASSERT_TRUE(fs::exists(prefix + "/games/zubi"));

    // From an empty directory, twice: the first run makes the game
    // directory, the second finds its scores there.
    fs::create_directories(dir.path() + "/anywhere");
    dir.Write("anywhere/keys.txt", "100 Esc\n");
    for (int run = 0; run < 2; ++run) {
        const std::string home = dir.path() + "/home";
        const std::string command = "cd '" + dir.path() + "/anywhere' && env -u XDG_DATA_HOME HOME='" + home + "' '" +
                                    prefix + "/games/zubi' --display=none --clock=virtual --audio=none --midi=none " +
                                    "--input=keys.txt --trace=trace.txt > out.txt 2> err.txt";
        EXPECT_EQ(std::system(command.c_str()), 0) << harness::ReadFile(dir.path() + "/anywhere/err.txt");
        const std::string game = home + "/.local/share/zubi";
        // The data are read where they are installed; nothing is copied.
        for (const char* f : host::kGameDataFiles) EXPECT_FALSE(fs::exists(game + "/" + f)) << f;
        EXPECT_EQ(fs::file_size(game + "/SCORES.DAT"), 49u);
        // The user's own file names still name files where zubi was started.
        EXPECT_TRUE(fs::exists(dir.path() + "/anywhere/trace.txt"));
        EXPECT_FALSE(fs::exists(dir.path() + "/anywhere/SCORES.DAT"));
    }
}

}  // namespace
