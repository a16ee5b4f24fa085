// SPDX-License-Identifier: MIT
// The DOS file layer on its own: how names are found in the current
// directory, how handles are handed out and taken back, and the error code
// of every way a call can fail.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "harness/harness.h"
#include "machine/dos.h"
#include "machine/pc.h"

namespace {

namespace fs = std::filesystem;

class DosFiles : public testing::Test {
protected:
    machine::Dos& dos() { return pc->machine().dos(); }
    // The whole contents of the file `name` opens, or the error code.
    std::string ReadAll(const std::string& name) {
        uint16_t h = 0;
        if (uint16_t err = dos().Open(name, 0, h)) return "error " + std::to_string(err);
        char buffer[256];
        uint16_t done = 0;
        EXPECT_EQ(dos().Read(h, buffer, sizeof buffer, done), 0);
        EXPECT_EQ(dos().Close(h), 0);
        return std::string(buffer, done);
    }
    void ReadOnly(const std::string& name) { ::chmod((dir.path() + "/" + name).c_str(), 0444); }

    harness::ScratchDir dir;
    std::unique_ptr<machine::Pc> pc = machine::BuildPc({});
};

TEST_F(DosFiles, NamesAreFoundWithoutRegardToCaseAndAnExactMatchWins) {
    dir.Write("Scores.Dat", "mixed");
    dir.Write("map.dat", "lower");
    dir.Write("MAP.DAT", "upper");
    fs::create_directory(dir.path() + "/Data");
    dir.Write("Data/Tiles.dat", "inside");
    EXPECT_EQ(ReadAll("SCORES.DAT"), "mixed");
    EXPECT_EQ(ReadAll("scores.dat"), "mixed");
    EXPECT_EQ(ReadAll("MAP.DAT"), "upper");
    EXPECT_EQ(ReadAll("map.dat"), "lower");
    EXPECT_EQ(ReadAll("DATA\\TILES.DAT"), "inside");
    EXPECT_EQ(ReadAll("data/tiles.DAT"), "inside");
}

struct NameCase {
    const char* name;
    uint16_t error;
};

// 2 file not found, 3 path not found: nothing outside the current directory
// exists, nor does a name that is not there.
TEST_F(DosFiles, MissingNamesAndPathsGiveTheirErrors) {
    dir.Write("HERE.DAT", "x");
    const NameCase cases[] = {
        {"", 2},           {"GONE.DAT", 2},     {"C:HERE.DAT", 2},  {"NODIR\\HERE.DAT", 3},
        {"\\HERE.DAT", 3}, {"..\\HERE.DAT", 3}, {".\\HERE.DAT", 3}, {"HERE.DAT\\X", 3},
    };
    for (const NameCase& c : cases) {
        uint16_t h = 99;
        EXPECT_EQ(dos().Open(c.name, 0, h), c.error) << c.name;
        EXPECT_EQ(h, 99) << c.name;
    }
    EXPECT_EQ(dos().Delete("GONE.DAT"), 2);
    EXPECT_EQ(dos().Rename("GONE.DAT", "X.DAT"), 2);
    uint16_t h = 0;
    EXPECT_EQ(dos().Create("NODIR\\NEW.DAT", h), 3);
}

TEST_F(DosFiles, HandlesBeginAbove4AndTheLowestFreeOneIsTakenUpTo19) {
    dir.Write("F.DAT", "x");
    uint16_t handles[15];
    for (uint16_t& h : handles) ASSERT_EQ(dos().Open("F.DAT", 0, h), 0);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(handles[i], 5 + i);
    uint16_t extra = 0;
    EXPECT_EQ(dos().Open("F.DAT", 0, extra), 4);  // no free handle
    EXPECT_EQ(dos().Create("NEW.DAT", extra), 4);
    EXPECT_EQ(dos().OpenFiles(), 15);
    EXPECT_EQ(dos().Close(handles[3]), 0);
    EXPECT_EQ(dos().Open("F.DAT", 0, extra), 0);
    EXPECT_EQ(extra, 8);
    for (uint16_t h : handles) {
        if (h != 8) {
            EXPECT_EQ(dos().Close(h), 0);
        }
    }
    EXPECT_EQ(dos().Close(8), 0);
    EXPECT_EQ(dos().OpenFiles(), 0);
}

// 6 invalid handle: a handle never opened, closed already, a standard
// device, or beyond the table.
TEST_F(DosFiles, CallsOnAHandleThatIsNotOpenGiveError6) {
    dir.Write("F.DAT", "x");
    uint16_t h = 0;
    ASSERT_EQ(dos().Open("F.DAT", 0, h), 0);
    ASSERT_EQ(dos().Close(h), 0);
    char b[4];
    uint16_t done = 0;
    uint32_t position = 0;
    for (uint16_t bad : {h, uint16_t{0}, uint16_t{7}, uint16_t{20}, uint16_t{0xFFFF}}) {
        EXPECT_EQ(dos().Close(bad), 6) << bad;
        EXPECT_EQ(dos().Read(bad, b, 4, done), 6) << bad;
        EXPECT_EQ(dos().Write(bad, b, 4, done), 6) << bad;
        EXPECT_EQ(dos().Seek(bad, 0, 0, position), 6) << bad;
        EXPECT_EQ(dos().Commit(bad), 6) << bad;
    }
}

// 5 access refused: a directory, a read-only file opened or created for
// writing, deleted or renamed onto; 12 an access mode above 2; 1 a seek
// from nowhere; 8 and 9 for memory blocks.
TEST_F(DosFiles, RefusalsGiveTheirErrors) {
    fs::create_directory(dir.path() + "/SUB");
    dir.Write("RO.DAT", "kept");
    dir.Write("RW.DAT", "x");
    ReadOnly("RO.DAT");
    uint16_t h = 0;
    EXPECT_EQ(dos().Open("SUB", 0, h), 5);
    EXPECT_EQ(dos().Create("SUB", h), 5);
    EXPECT_EQ(dos().Delete("SUB"), 5);
    EXPECT_EQ(dos().Open("RO.DAT", 1, h), 5);
    EXPECT_EQ(dos().Open("RO.DAT", 2, h), 5);
    EXPECT_EQ(dos().Create("RO.DAT", h), 5);
    EXPECT_EQ(dos().Delete("RO.DAT"), 5);
    EXPECT_EQ(dos().Rename("RW.DAT", "RO.DAT"), 5);
    EXPECT_EQ(ReadAll("RO.DAT"), "kept");
    EXPECT_EQ(dos().Open("RW.DAT", 3, h), 12);
    ASSERT_EQ(dos().Open("RW.DAT", 0, h), 0);
    uint32_t position = 0;
    EXPECT_EQ(dos().Seek(h, 0, 3, position), 1);
    EXPECT_EQ(dos().Close(h), 0);
    uint16_t segment = 0, largest = 0;
    EXPECT_EQ(dos().Allocate(0xFFFF, segment, largest), 8);
    EXPECT_EQ(largest, machine::Dos::kMemoryTop - machine::Dos::kFirstFreeSegment);
    EXPECT_EQ(dos().Free(0x1234), 9);
}

TEST_F(DosFiles, CreateTruncatesAWriteOfNoBytesCutsAndRenameReplaces) {
    dir.Write("OLD.DAT", "old contents");
    uint16_t h = 0;
    ASSERT_EQ(dos().Create("old.dat", h), 0);  // the existing name, in another case
    uint16_t done = 0;
    ASSERT_EQ(dos().Write(h, "abcdef", 6, done), 0);
    EXPECT_EQ(done, 6);
    uint32_t position = 0;
    ASSERT_EQ(dos().Seek(h, -2, 2, position), 0);
    EXPECT_EQ(position, 4u);
    ASSERT_EQ(dos().Write(h, nullptr, 0, done), 0);
    ASSERT_EQ(dos().Close(h), 0);
    EXPECT_EQ(dir.Read("OLD.DAT"), "abcd");
    EXPECT_FALSE(dir.Exists("old.dat"));
    dir.Write("NEW.DAT", "new");
    ASSERT_EQ(dos().Rename("NEW.DAT", "OLD.DAT"), 0);
    EXPECT_EQ(dir.Read("OLD.DAT"), "new");
    EXPECT_FALSE(dir.Exists("NEW.DAT"));
    ASSERT_EQ(dos().Delete("old.DAT"), 0);
    EXPECT_FALSE(dir.Exists("OLD.DAT"));
}

}  // namespace
