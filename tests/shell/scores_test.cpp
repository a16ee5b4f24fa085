// SPDX-License-Identifier: MIT
// The high-score table: its file, its defaults and where a score places.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "harness/harness.h"
#include "shell/scores.h"

namespace {

using shell::ScoreTable;

// The 49 bytes of the built-in table.
std::string DefaultFile() {
    // Scores are stored low byte first: 80 38 01 00 is 0x00013880, or 80,000. Each entry takes 4
    // bytes of score, a length, 3 characters and the default flag. Five entries of 9 bytes and the
    // 4-byte last score make 49.
    const unsigned char bytes[] = {0x80, 0x38, 0x01, 0x00, 3, 'K', 'E', 'S', 1,  // 80,000
                                   0x40, 0x9C, 0x00, 0x00, 3, 'T', 'R', 'E', 1,  // 40,000
                                   0x20, 0x4E, 0x00, 0x00, 3, 'L', '_', 'S', 1,  // 20,000
                                   0x10, 0x27, 0x00, 0x00, 3, 'Y', 'S', 'T', 1,  // 10,000
                                   0x88, 0x13, 0x00, 0x00, 3, 'E', 'M', 'S', 1,  // 5,000
                                   0,    0,    0,    0};
    // The size is passed because the table holds zero bytes, at which a plain C string would end.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Builds one 9-byte entry. The length byte is independent of the text, so a test can write entries
// whose two do not agree; unused characters stay 0. The score is shifted as unsigned, low byte
// first: -5 becomes FB FF FF FF.
std::string Entry(int32_t score, std::string_view initials, uint8_t length, uint8_t isDefault) {
    std::string e(9, '\0');
    for (int i = 0; i < 4; ++i) e[i] = static_cast<char>(static_cast<uint32_t>(score) >> (8 * i));
    e[4] = static_cast<char>(length);
    for (size_t i = 0; i < 3 && i < initials.size(); ++i) e[5 + i] = initials[i];
    e[8] = static_cast<char>(isDefault);
    return e;
}

// The last score has the same byte order as an entry's score, so the first four bytes of an entry
// serve for it.
std::string Long(int32_t v) { return Entry(v, "", 0, 0).substr(0, 4); }

// Comparing the whole set of names also catches a temporary file that a save leaves behind.
std::set<std::string> Files(const harness::ScratchDir& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.insert(e.path().filename().string());
    return names;
}

TEST(ScoreFile, WithoutAFileTheDefaultsAreTakenAndWrittenAtTheEnd) {
    harness::ScratchDir dir;
    harness::Pc pc;
    ScoreTable table;
    // Run returns the program's exit code: 0 after a normal end, the error number after a runtime
    // error. The table lives outside the run so that it can be checked afterwards.
    EXPECT_EQ(pc.Run([&] {
        shell::LoadScores(table);
        shell::SaveScores(table);
    }),
              0);
    const char* initials[] = {"KES", "TRE", "L_S", "YST", "EMS"};
    const int32_t scores[] = {80000, 40000, 20000, 10000, 5000};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(table.entries[i].score, scores[i]);
        EXPECT_EQ(table.entries[i].initials, initials[i]);
        EXPECT_EQ(table.entries[i].isDefault, 1);
    }
    EXPECT_EQ(table.lastScore, 0);
    EXPECT_EQ(dir.Read("SCORES.DAT"), DefaultFile());
    EXPECT_EQ(Files(dir), std::set<std::string>{"SCORES.DAT"});
    EXPECT_EQ(pc.m().dos().OpenFiles(), 0);
}

TEST(ScoreFile, EntriesAreUsedAsReadAndWrittenBackByteForByte) {
    harness::ScratchDir dir;
    // Unsorted, a negative score, empty and blank initials, spare bytes that
    // hold something, a last score; the 50th byte is dropped by the save.
    const std::string file = Entry(-5, "Zq!", 1, 0) + Entry(123456789, "A B", 3, 0) + Entry(7, "xyz", 0, 1) +
                             Entry(0, "AB", 2, 1) + Entry(-2147483647 - 1, "CD", 2, 0) + Long(-42);
    // The extra "!" makes the file 50 bytes long. The load must accept it, and the comparison with
    // `file` below shows that the save writes 49 again.
    dir.Write("SCORES.DAT", file + "!");
    harness::Pc pc;
    ScoreTable table;
    EXPECT_EQ(pc.Run([&] {
        shell::LoadScores(table);
        shell::SaveScores(table);
    }),
              0);
    EXPECT_EQ(table.entries[0].score, -5);
    // Only the first character counts, as the length is 1. The "q!" behind it is not part of the
    // initials, yet has to survive the save for the files to match.
    EXPECT_EQ(table.entries[0].initials, "Z");
    EXPECT_EQ(table.entries[1].initials, "A B");
    EXPECT_EQ(table.entries[2].initials, "");
    EXPECT_EQ(table.entries[2].isDefault, 1);
    EXPECT_EQ(table.entries[4].score, -2147483647 - 1);
    EXPECT_EQ(table.lastScore, -42);
    EXPECT_EQ(dir.Read("SCORES.DAT"), file);
}

TEST(ScoreFile, AnInitialsLengthAboveThreeIsTakenAsThree) {
    harness::ScratchDir dir;
    dir.Write("SCORES.DAT", Entry(900, "ABC", 200, 0) + Entry(800, "DEF", 4, 0) + Entry(700, "GHI", 3, 0) +
                                Entry(600, "", 0, 0) + Entry(500, "", 0, 0) + Long(0));
    harness::Pc pc;
    ScoreTable table;
    EXPECT_EQ(pc.Run([&] {
        shell::LoadScores(table);
        shell::SaveScores(table);
    }),
              0);
    EXPECT_EQ(table.entries[0].initials, "ABC");
    EXPECT_EQ(table.entries[1].initials, "DEF");
    const std::string saved = dir.Read("SCORES.DAT");
    ASSERT_EQ(saved.size(), 49u);
    // Offset 4 is the length byte of entry 0 and offset 13, or 9 + 4, that of entry 1. The 200 and
    // the 4 are both written back as 3, so the limit reaches the file as well as the text in
    // memory.
    EXPECT_EQ(saved[4], 3);
    EXPECT_EQ(saved[13], 3);
}

struct ShortFile {
    size_t bytes;
    friend void PrintTo(const ShortFile& c, std::ostream* os) { *os << c.bytes << " bytes"; }
};
class ScoreFileTooShort : public testing::TestWithParam<ShortFile> {};

TEST_P(ScoreFileTooShort, StopsWithError100) {
    harness::ScratchDir dir;
    dir.Write("SCORES.DAT", DefaultFile().substr(0, GetParam().bytes));
    harness::Pc pc;
    ScoreTable table;
    EXPECT_EQ(pc.Run([&] { shell::LoadScores(table); }), 100);
    EXPECT_EQ(pc.host().console, "Runtime error 100 at reading SCORES.DAT.\r\n");
}

// An empty file is an error, unlike a missing one, which gives the defaults. 44 bytes end one
// short of the fifth entry, and 48 one short of the last score.
INSTANTIATE_TEST_SUITE_P(Lengths, ScoreFileTooShort, testing::Values(ShortFile{0}, ShortFile{44}, ShortFile{48}),
                         [](const auto& info) { return std::to_string(info.param.bytes) + "_bytes"; });

TEST(ScoreFile, AReadOnlyFileGivesTheDefaultsAndStopsTheSaveWithError5) {
    harness::ScratchDir dir;
    const std::string kept = Entry(1, "OLD", 3, 0) + Entry(0, "", 0, 0) + Entry(0, "", 0, 0) + Entry(0, "", 0, 0) +
                             Entry(0, "", 0, 0) + Long(9);
    dir.Write("SCORES.DAT", kept);
    ::chmod("SCORES.DAT", 0444);
    harness::Pc pc;
    ScoreTable table;
    EXPECT_EQ(pc.Run([&] {
        shell::LoadScores(table);
        // The file can be read by its mode, but the load still takes the defaults when it may not
        // be written: KES appears here, not OLD.
        EXPECT_EQ(table.entries[0].initials, "KES");
        shell::SaveScores(table);
    }),
              5);
    EXPECT_EQ(dir.Read("SCORES.DAT"), kept);
    EXPECT_EQ(Files(dir), std::set<std::string>{"SCORES.DAT"});
    EXPECT_EQ(pc.m().dos().OpenFiles(), 0);
}

TEST(ScoreFile, ASaveThatFailsHalfWayLeavesTheOldTableWhole) {
    harness::ScratchDir dir;
    const std::string kept = Entry(777, "OLD", 3, 0) + Entry(0, "", 0, 0) + Entry(0, "", 0, 0) + Entry(0, "", 0, 0) +
                             Entry(0, "", 0, 0) + Long(9);
    dir.Write("SCORES.DAT", kept);
    // The disk fills up half way: the first 45 bytes of the new table find
    // room, the last 4 do not (a file size limit stands in for the disk).
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The soft limit cannot be set above the hard one, so a hard limit below 45 rules this test
    // out.
    if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < 45) GTEST_SKIP() << "file size limit too low";
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write come back short or fail, which is what the save has to handle.
    const auto previous = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, so the saved value can be put back without privileges. That
    // happens before the checks, which may need to write output of their own.
    small.rlim_cur = 45;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    harness::Pc pc;
    ScoreTable table;
    const int code = pc.Run([&] {
        shell::LoadScores(table);
        table.entries[0].score = 999999;
        shell::SaveScores(table);
    });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);
    // A full disk is a write that ends short, as DOS reports it.
    EXPECT_EQ(code, 101);
    EXPECT_EQ(pc.host().console, "Runtime error 101 at writing SCORES.DAT.\r\n");
    EXPECT_EQ(dir.Read("SCORES.DAT"), kept);
    EXPECT_EQ(Files(dir), std::set<std::string>{"SCORES.DAT"});
    EXPECT_EQ(pc.m().dos().OpenFiles(), 0);
}

TEST(ScoreFile, ASaveReplacesAnOlderFileAndLeavesAnotherFileAlone) {
    harness::ScratchDir dir;
    // 60 bytes are more than a table holds, so a save that only wrote over the start would leave
    // 11 old bytes at the end.
    dir.Write("SCORES.DAT", std::string(60, 'o'));
    dir.Write("SCORES.NEW", "half a table from a run that was cut off");
    harness::Pc pc;
    ScoreTable table;
    shell::SetDefaultScores(table);
    // No LoadScores runs in this test, so the file name is given by hand.
    table.fileName = "SCORES.DAT";
    EXPECT_EQ(pc.Run([&] { shell::SaveScores(table); }), 0);
    EXPECT_EQ(dir.Read("SCORES.DAT"), DefaultFile());
    EXPECT_EQ(dir.Read("SCORES.NEW"), "half a table from a run that was cut off");
    EXPECT_EQ(Files(dir), (std::set<std::string>{"SCORES.DAT", "SCORES.NEW"}));
}

// ---- where a score places --------------------------------------------------------

struct Placing {
    const char* what;
    int32_t table[5];
    int32_t score;
    uint8_t place;  // 5: does not place
    int32_t after[5];
    friend void PrintTo(const Placing& c, std::ostream* os) { *os << c.what; }
};
class ScorePlaces : public testing::TestWithParam<Placing> {};

TEST_P(ScorePlaces, BelowEveryEqualScore) {
    const Placing& c = GetParam();
    ScoreTable table;
    for (int i = 0; i < 5; ++i) {
        table.entries[i].score = c.table[i];
        // The letter records where an entry started, A for entry 0 to E for entry 4, so a move can
        // be followed by its initials.
        table.entries[i].initials = platform::Text(std::string(1, static_cast<char>('A' + i)));
        table.entries[i].isDefault = 1;
    }
    // PlaceScore both returns the place and shifts the table, so the table is compared after the
    // call. With place 5 it must be unchanged.
    EXPECT_EQ(shell::PlaceScore(table, c.score), c.place);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(table.entries[i].score, c.after[i]) << "entry " << i;
    if (c.place < 5) {
        EXPECT_EQ(table.entries[c.place].isDefault, 0);
        // The entries below moved down with their initials and flags.
        for (int i = c.place + 1; i < 5; ++i) {
            // Entry i now holds what was in entry i - 1. After a score placed at 2, entry 3 has
            // the "C" that started in entry 2.
            EXPECT_EQ(table.entries[i].initials, std::string(1, static_cast<char>('A' + i - 1)));
            EXPECT_EQ(table.entries[i].isDefault, 1);
        }
    }
}

// A score goes below its equals: 50 against 50, 40, 30, 20, 10 takes place 1, and 7 against five
// sevens does not place. In zero_above_negative, 0 beats -1 only if scores are compared as signed
// numbers; as unsigned, -1 would be the largest value.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScorePlaces,
    testing::Values(Placing{"best", {50, 40, 30, 20, 10}, 60, 0, {60, 50, 40, 30, 20}},
                    Placing{"equal_to_the_best", {50, 40, 30, 20, 10}, 50, 1, {50, 50, 40, 30, 20}},
                    Placing{"equal_to_all", {7, 7, 7, 7, 7}, 7, 5, {7, 7, 7, 7, 7}},
                    Placing{"fifth", {50, 40, 30, 20, 10}, 11, 4, {50, 40, 30, 20, 11}},
                    Placing{"zero_normally", {50, 40, 30, 20, 10}, 0, 5, {50, 40, 30, 20, 10}},
                    Placing{"zero_above_negative", {50, 40, 30, 0, -1}, 0, 4, {50, 40, 30, 0, 0}},
                    Placing{"signed_comparison", {-10, -20, -30, -40, -50}, -25, 2, {-10, -20, -25, -30, -40}}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
