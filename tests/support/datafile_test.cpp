// SPDX-License-Identifier: MIT
// Loading the ".DAT" files, their fatal stops, and the memory figures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "harness/harness.h"
#include "support/datafile.h"

namespace {

using support::DataBlock;
using support::LoadDataFile;

// Checks how data files are read into heap blocks and how the memory figures behave. Each file
// test writes real files to a scratch directory, and LoadDataFile then fills the name, data, size
// and end of a DataBlock. A failure does not return: the program stops through the exit chain with
// the error number as its exit code. The last tests call the platform layer directly for the
// handle limit and the merging of freed heap blocks.
TEST(DataFile, LoadsTheWholeFileIntoTheHeap) {
    harness::ScratchDir dir;
    dir.Write("MAPTILES.DAT", "tiles and more");
    harness::Pc pc;
    DataBlock block;
    pc.Run([&] {
        const uint32_t before = platform::MemAvail();
        LoadDataFile(block, "MAPTILES");
        EXPECT_EQ(block.size, 14);
        EXPECT_EQ(block.end, block.data + 14);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(block.data), 14), "tiles and more");
        EXPECT_LT(platform::MemAvail(), before);
        support::FreeDataFile(block);
        EXPECT_EQ(platform::MemAvail(), before);
    });
    EXPECT_EQ(block.name, "MAPTILES");
    EXPECT_EQ(pc.m().dos().OpenFiles(), 0);
}

TEST(DataFile, NamesAreCutToEightCharactersAndLookedUpWithoutCase) {
    harness::ScratchDir dir;
    dir.Write("sprites.dat", "s");
    dir.Write("LONGNAME.DAT", "L");
    harness::Pc pc;
    DataBlock a, b;
    // An exit code of 0 shows that both loads succeeded, the first although the file name on disk
    // is in small letters.
    EXPECT_EQ(pc.Run([&] {
        LoadDataFile(a, "SPRITES");
        LoadDataFile(b, "LONGNAME.DAT");  // the extension is cut away with the rest
    }),
              0);
    EXPECT_EQ(b.name, "LONGNAME");
    EXPECT_EQ(*b.data, 'L');
}

TEST(DataFile, AnEmptyFileGivesAnEmptyBlock) {
    harness::ScratchDir dir;
    dir.Write("MAP.DAT", "");
    harness::Pc pc;
    DataBlock block;
    EXPECT_EQ(pc.Run([&] { LoadDataFile(block, "MAP"); }), 0);
    EXPECT_EQ(block.size, 0);
    // With end equal to data, a loop from one to the other does nothing.
    EXPECT_EQ(block.end, block.data);
}

struct Failure {
    // Selects the setup in the test body and also becomes the test's name; "missing" has no branch
    // there, so no file is made.
    const char* what;
    int code;
    const char* message;
    friend void PrintTo(const Failure& c, std::ostream* os) { *os << '"' << c.what << '"'; }
};

class DataFileFailures : public testing::TestWithParam<Failure> {};

TEST_P(DataFileFailures, StopWithTheDosErrorNumber) {
    harness::ScratchDir dir;
    const std::string what = GetParam().what;
    if (what == "read-only") {
        // The load stops with error 5 on a file that can be read but not written, so read
        // permission alone is not enough.
        dir.Write("MAP.DAT", "x");
        ::chmod("MAP.DAT", 0444);
    } else if (what == "too big") {
        // 30,000 bytes are more than the whole heap of 27,648, so the request for memory fails and
        // not the opening.
        dir.Write("MAP.DAT", std::string(30000, 'x'));
    } else if (what == "directory") {
        ::mkdir("MAP.DAT", 0755);
    }
    harness::Pc pc;
    DataBlock block;
    static bool chainRan;
    // The static outlives each case, so it has to be cleared before the next run.
    chainRan = false;
    const int code = pc.Run([&] {
        platform::ExitProc = [] { chainRan = true; };
        LoadDataFile(block, "MAP");
    });
    EXPECT_EQ(code, GetParam().code);
    EXPECT_TRUE(chainRan);
    EXPECT_EQ(pc.host().console, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Cases, DataFileFailures,
                         testing::Values(Failure{"missing", 2, "Runtime error 002 at opening MAP.DAT.\r\n"},
                                         Failure{"read-only", 5, "Runtime error 005 at opening MAP.DAT.\r\n"},
                                         Failure{"directory", 5, "Runtime error 005 at opening MAP.DAT.\r\n"},
                                         Failure{"too big", 203, "Runtime error 203 at GetMem (heap overflow).\r\n"}),
                         [](const auto& info) {
                             // GoogleTest names allow neither blanks nor hyphens: "too big"
                             // becomes "too_big".
                             std::string n = info.param.what;
                             for (char& c : n)
                                 if (c == ' ' || c == '-') c = '_';
                             return n;
                         });

TEST(DataFile, AFileOfSixtyFourKilobytesOrMoreKeepsItsLowSixteenBits) {
    harness::ScratchDir dir;
    dir.Write("MAP.DAT", std::string(65536 + 10, 'y'));
    harness::Pc pc;
    DataBlock block;
    EXPECT_EQ(pc.Run([&] { LoadDataFile(block, "MAP"); }), 0);
    // The size is kept in 16 bits: 65,546 less 65,536 leaves 10. The load succeeds because only
    // the reduced size counts, as the full one would not fit the heap.
    EXPECT_EQ(block.size, 10);
}

TEST(DataFile, TooManyOpenFilesIsError4AndAMissingDirectoryError3) {
    harness::ScratchDir dir;
    dir.Write("A.DAT", "a");
    harness::Pc pc;
    pc.Run([&] {
        uint16_t h = 0;
        int opened = 0;
        while (platform::DosOpen("A.DAT", platform::kOpenRead, h) == platform::kDosOk) ++opened;
        // DOS gives a program 20 handles by default and the five standard ones are already taken.
        EXPECT_EQ(opened, 15);
        EXPECT_EQ(platform::DosOpen("A.DAT", platform::kOpenRead, h), platform::kDosTooManyFiles);
        // All handles are still in use here, yet the path error is reported, so the directory is
        // checked before the handle limit.
        EXPECT_EQ(platform::DosOpen("NODIR\\A.DAT", platform::kOpenRead, h), platform::kDosPathNotFound);
        EXPECT_EQ(platform::DosOpen("..\\A.DAT", platform::kOpenRead, h), platform::kDosPathNotFound);
    });
}

TEST(Memory, DosFreeBytesChangesNothing) {
    harness::Pc pc;
    pc.Run([] {
        const uint32_t first = support::DosFreeBytes();
        EXPECT_GT(first, 400000u);
        EXPECT_EQ(support::DosFreeBytes(), first);
        EXPECT_EQ(first % 16, 0u);
    });
}

TEST(Memory, HeapOverflowIsRunError203AndFreedBlocksMerge) {
    harness::Pc pc;
    pc.Run([] {
        EXPECT_EQ(platform::MemAvail(), platform::kHeapBytes);
        void* a = platform::GetMem(8000);
        void* b = platform::GetMem(8000);
        // The third block keeps the hole left by b apart from the free rest of the heap.
        void* c = platform::GetMem(8000);
        platform::FreeMem(b, 8000);
        EXPECT_EQ(platform::MaxAvail(), 8000u);  // the hole; the rest after c is 3,648 bytes
        platform::FreeMem(a, 8000);
        // a and b lie next to each other, so their two holes of 8,000 bytes must become one of
        // 16,000.
        EXPECT_EQ(platform::MaxAvail(), 16000u);
        platform::FreeMem(c, 8000);
        EXPECT_EQ(platform::MaxAvail(), platform::kHeapBytes);
    });
    // One byte more than the empty heap holds.
    EXPECT_EQ(pc.Run([] { platform::GetMem(27649); }), 203);
}

}  // namespace
