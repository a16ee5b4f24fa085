// SPDX-License-Identifier: MIT
// The DOS current directory in two layers: the player's game directory over
// the read-only data directory; and the installed game, which plays in the
// player's directory over its installed data from wherever it is started.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "harness/harness.h"
#include "host/run/gamedir.h"

namespace {

namespace fs = std::filesystem;

// Checks file lookup through two directories, first on machine::Dos itself and then on an
// installed copy of the program. The Layers tests call the DOS functions directly, where 0 is
// success, 2 is "file not found" and 5 is "access denied". The fixture puts TEXTS.DAT in both
// layers and MAP.DAT only in the data, so the text read tells which layer answered. The
// InstalledGame tests share one installation, made when first asked for, and run it through the
// shell with a scratch directory for each test. They judge a run by its exit code, its captured
// output and the files it leaves.
struct Layers : ::testing::Test {
    harness::ScratchDir dir;
    harness::Pc pc;
    machine::Dos& dos = pc.m().dos();
    void SetUp() override {
        fs::create_directories(dir.path() + "/game");
        fs::create_directories(dir.path() + "/data");
        dir.Write("data/MAP.DAT", "installed map");
        dir.Write("data/TEXTS.DAT", "installed texts");
        dir.Write("game/texts.dat", "the player's texts");
        dos.SetDirectories(dir.path() + "/game", dir.path() + "/data");
    }
    // Mode 2 opens for reading and writing, mode 0 for reading only. A single read takes at most
    // 64 bytes, enough for these files. A failed open gives its own text, so it cannot be mistaken
    // for an empty file.
    std::string ReadAll(const std::string& name, uint8_t mode = 2) {
        uint16_t h = 0, done = 0;
        if (dos.Open(name, mode, h) != 0) return "(cannot open)";
        char buffer[64];
        dos.Read(h, buffer, sizeof buffer, done);
        dos.Close(h);
        return std::string(buffer, done);
    }
};

TEST_F(Layers, ReadsLookInTheGameDirectoryFirstThenInTheData) {
    // The player's file is texts.dat in small letters, yet it wins over the data's exact
    // TEXTS.DAT: case is ignored before the next layer is tried.
    EXPECT_EQ(ReadAll("TEXTS.DAT"), "the player's texts");
    EXPECT_EQ(ReadAll("MAP.DAT"), "installed map") << "opened for reading and writing, as the program opens it";
    EXPECT_EQ(ReadAll("map.dat", 0), "installed map");
    uint16_t h = 0;
    EXPECT_EQ(dos.Open("SPRITES.DAT", 2, h), 2) << "in neither layer";
}

TEST_F(Layers, WritesGoToTheGameDirectoryAloneAndTheDataStaysAsItIs) {
    uint16_t h = 0, done = 0;
    // Opening for writing succeeds on the read-only layer; the refusal comes only with the write.
    ASSERT_EQ(dos.Open("MAP.DAT", 2, h), 0);
    EXPECT_EQ(dos.Write(h, "x", 1, done), 5) << "the data directory is read-only";
    // In DOS a write of no bytes sets the file's length to the current position, so it would
    // change the file and is refused as well.
    EXPECT_EQ(dos.Write(h, "", 0, done), 5);
    dos.Close(h);
    // The answer is 5 and not 2: the file is found but may not be changed.
    EXPECT_EQ(dos.Delete("MAP.DAT"), 5);
    EXPECT_EQ(dos.Rename("MAP.DAT", "OLD.DAT"), 5);

    ASSERT_EQ(dos.Create("SCORES.DAT", h), 0);
    ASSERT_EQ(dos.Write(h, "scores", 6, done), 0);
    dos.Close(h);
    EXPECT_EQ(dir.Read("game/SCORES.DAT"), "scores");
    // A file of the data directory made anew is the game directory's.
    ASSERT_EQ(dos.Create("MAP.DAT", h), 0);
    dos.Close(h);
    // The new empty file now hides the installed one. An empty text means it was opened, as a
    // failed open would give "(cannot open)".
    EXPECT_EQ(ReadAll("MAP.DAT"), "");
    EXPECT_EQ(dir.Read("data/MAP.DAT"), "installed map");
    EXPECT_FALSE(dir.Exists("data/SCORES.DAT"));
}

TEST_F(Layers, AGameDirectoryThatCouldNotBeMadeTakesNoFileButTheDataIsRead) {
    // Nothing makes this directory, so lookups pass on to the data while both ways of creating a
    // file fail with 5.
    dos.SetDirectories(dir.path() + "/missing", dir.path() + "/data");
    EXPECT_EQ(ReadAll("MAP.DAT"), "installed map");
    uint16_t h = 0;
    EXPECT_EQ(dos.Create("SCORES.DAT", h), 5);
    std::string unique;
    EXPECT_EQ(dos.CreateUnique(unique, h), 5);
}

// An installation of this build in a scratch directory, made once and
// removed at the end.
struct Installation {
    // Stays empty when the build has no installation rules or the installation failed; the tests
    // are then skipped.
    std::string prefix;
    Installation() {
        const fs::path build = fs::path(ZUBI_GAME_DIR).parent_path();
        // The build's install script counts as having rules for the game only if it mentions
        // zubi.6.
        if (harness::ReadFile((build / "cmake_install.cmake").string()).find("zubi.6") == std::string::npos) return;
        // The process id keeps test processes that run side by side out of each other's
        // installation.
        const std::string p = fs::temp_directory_path() / ("zubi-layers-" + std::to_string(::getpid()));
        const std::string install = "cmake --install '" + build.string() + "' --prefix '" + p + "' > /dev/null 2>&1";
        if (std::system(install.c_str()) == 0) prefix = p;
    }
    ~Installation() {
        std::error_code ec;
        // With an error code remove_all does not throw on a file system error; an exception
        // leaving a destructor would end the process.
        if (!prefix.empty()) fs::remove_all(prefix, ec);
    }
};
std::string Installed() {
    // Built on the first call and destroyed at process exit. A failed attempt is kept too and not
    // tried again.
    static const Installation installation;
    return installation.prefix;
}

struct InstalledGame : ::testing::Test {
    harness::ScratchDir dir;
    std::string prefix;
    void SetUp() override {
        prefix = Installed();
        if (prefix.empty()) GTEST_SKIP() << "this build has no installation rules";
        fs::create_directories(dir.path() + "/here");
        dir.Write("here/keys.txt", "100 Esc\n");
    }
    // Runs the installed zubi in here/ with XDG_DATA_HOME as given.
    int Run(const std::string& dataHome, const std::string& args = "") {
        // The run starts in here/, so relative names in `args` count from there. Each run
        // overwrites out.txt and err.txt, so Out and Err tell of the latest run only.
        const std::string command = "cd '" + dir.path() + "/here' && env XDG_DATA_HOME='" + dataHome + "' '" + prefix +
                                    "/games/zubi' --display=none --clock=virtual --audio=none --midi=none " +
                                    "--input=keys.txt " + args + " > out.txt 2> err.txt";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Out() { return dir.Read("here/out.txt"); }
    std::string Err() { return dir.Read("here/err.txt"); }
};

TEST_F(InstalledGame, AStrayDataFileWhereItIsStartedPlaysNoPart) {
    // Were here/ searched, this file would be taken for MAP.DAT, as names match in either case.
    dir.Write("here/map.dat", "not a map");
    EXPECT_EQ(Run(dir.path() + "/data"), 0) << Out() << Err();
    EXPECT_EQ(Err(), "");
    // The test makes nothing under data/, so the run itself has to create data/zubi for its
    // scores.
    EXPECT_EQ(fs::file_size(dir.path() + "/data/zubi/SCORES.DAT"), 49u);
    EXPECT_FALSE(dir.Exists("here/SCORES.DAT"));
    // The installed data is read where it lies and not copied to the player's directory.
    for (const char* f : host::kGameDataFiles) EXPECT_FALSE(dir.Exists(std::string("data/zubi/") + f)) << f;
}

TEST_F(InstalledGame, ADataFileThePlayerPutsInTheGameDirectoryIsReadFirst) {
    fs::create_directories(dir.path() + "/data/zubi");
    dir.Write("data/zubi/texts.dat", "@help\r\nthe player's own help\r\n@end\r\n@disclaimer\r\nbye\r\n@end\r\n");
    EXPECT_EQ(Run(dir.path() + "/data", "/?"), 0) << Err();
    EXPECT_NE(Out().find("the player's own help\r\n"), std::string::npos) << Out();
    Run(dir.path() + "/data", "--game-dir=../mine-too /?");  // the installed help waits at its pages
    EXPECT_NE(Out().find("Steer the eater"), std::string::npos) << Out();
    EXPECT_EQ(Out().find("the player's own help"), std::string::npos) << "another game directory, the installed texts";
    // And --game-dir names another game directory, over the same data.
    fs::create_directories(dir.path() + "/mine");
    EXPECT_EQ(Run(dir.path() + "/data", "--game-dir=../mine"), 0) << Out() << Err();
    EXPECT_EQ(fs::file_size(dir.path() + "/mine/SCORES.DAT"), 49u);
}

TEST_F(InstalledGame, AGameDirectoryThatCannotBeMadeStillPlaysAndSaysSoInOneLine) {
    // No directory can be made below a regular file, not even by root, whom permission bits would
    // not stop.
    dir.Write("file", "");  // the game directory would lie under a file
    // Creating SCORES.DAT fails with DOS error 5, which shows up both as runtime error 005 and as
    // the exit code.
    EXPECT_EQ(Run(dir.path() + "/file"), 5) << Out();
    const std::string err = Err();
    EXPECT_EQ(err.rfind("zubi: scores cannot be kept: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(Out().find("Initializing Sprites System"), std::string::npos) << "the game played";
    EXPECT_NE(Out().find("Runtime error 005 at creating SCORES.DAT."), std::string::npos) << Out();
}

}  // namespace
