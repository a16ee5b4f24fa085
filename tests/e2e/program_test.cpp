// SPDX-License-Identifier: MIT
// The whole program as a user runs it: console output, exit codes, files.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "harness/harness.h"

namespace {

using harness::RunZubi;
using harness::ScratchDir;

// The orderly run expects this text twice, once at the start and once again just before the
// "Halted:" line.
constexpr const char* kBanner = "ZUBI ZUBI  Version 1.0\r\nA maze chase in sixteen colours\r\n\r\n";

// Keys for every page of the help, one every five ticks.
std::string PageKeys() {
    // One script line for each fifth tick, "5 Space", "10 Space" and so on to "400 Space", which
    // makes 80 presses.
    std::string s;
    for (int t = 5; t <= 400; t += 5) s += std::to_string(t) + " Space\n";
    return s;
}

// The search resumes one character after the start of a match, so overlapping matches count: "aa"
// is found twice in "aaa".
size_t Count(const std::string& hay, const std::string& needle) {
    size_t n = 0;
    for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
    return n;
}

// Returns what lies between the line "@name" and the next "@end" line, without either marker but
// with the CR LF of its own last line. The section has to be present in the texts, as the result
// of the first find is used unchecked.
std::string Section(const std::string& texts, const std::string& name) {
    const std::string marker = "@" + name + "\r\n";
    const size_t start = texts.find(marker) + marker.size();
    return texts.substr(start, texts.find("@end\r\n", start) - start);
}

TEST(Program, HelpShowsTheHelpAndTheDisclaimerWithoutLoadingAnything) {
    // The switch alone, in mixed case after another word, and asked for twice. Each tail is passed
    // as one argument, spaces included.
    for (const char* tail : {"/?", "x /HeLp", "/help /?"}) {
        ScratchDir dir;
        dir.CopyGameData();
        // TEXTS.DAT stays, because the expected help and disclaimer are read from it below.
        for (const char* f : {"MAP.DAT", "MAPTILES.DAT", "SPRITES.DAT", "FONTS.DAT", "THEME.DAT"})
            std::filesystem::remove(dir.path() + "/" + f);
        dir.Write("keys.txt", PageKeys());
        const auto p = RunZubi({"--input=keys.txt", tail}, dir.path());
        EXPECT_EQ(p.exitCode, 0) << tail;
        const size_t banner = p.out.find(kBanner);
        ASSERT_NE(banner, std::string::npos) << p.out;
        const std::string texts = dir.Read("TEXTS.DAT");
        const std::string help = Section(texts, "help");
        // The + 2 takes in the CR LF, so only a whole first line counts as a showing of the help.
        const std::string firstLine = help.substr(0, help.find("\r\n") + 2);
        EXPECT_EQ(Count(p.out, firstLine), 1u) << tail;  // shown once, even when asked twice
        const std::string disclaimer = Section(texts, "disclaimer");
        // Without this check a shorter output would make the subtraction below wrap round, and
        // substr would throw instead of the test failing with a message.
        ASSERT_GE(p.out.size(), disclaimer.size());
        EXPECT_EQ(p.out.substr(p.out.size() - disclaimer.size()), disclaimer) << tail;
        EXPECT_EQ(p.out.find("Loading Data"), std::string::npos);
        EXPECT_EQ(p.out.find("Runtime error"), std::string::npos) << p.out;
    }
}

TEST(Program, AMissingDataFileStopsAfterLoadingData) {
    for (const char* missing : {"MAP.DAT", "MAPTILES.DAT", "SPRITES.DAT"}) {
        ScratchDir dir;
        dir.CopyGameData();
        std::filesystem::remove(dir.path() + "/" + std::string(missing));
        // A zubi of the directory's own: no data beside it make up for the file.
        const auto p = RunZubi({}, dir.path(), "", dir.PutBinary());
        EXPECT_EQ(p.exitCode, 2) << missing;
        // Both lines are one string, so nothing may be printed between "Loading Data" and the
        // error, and the comparison with the end of the output allows nothing after it. The exit
        // code is the number of the runtime error, here 2, DOS's "file not found".
        const std::string expected = std::string("Loading Data\r\nRuntime error 002 at opening ") + missing + ".\r\n";
        ASSERT_GE(p.out.size(), expected.size()) << p.out;
        EXPECT_EQ(p.out.substr(p.out.size() - expected.size()), expected);
    }
}

TEST(Program, AShortOrReadOnlyDataFileStopsWithItsErrorNumber) {
    ScratchDir dir;
    dir.CopyGameData();
    // Only the owner's write permission goes; the contents and the read permission are left alone.
    // The run is still expected to stop at the opening, with 5, DOS's "access denied".
    std::filesystem::permissions(dir.path() + "/SPRITES.DAT", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    const auto p = RunZubi({}, dir.path());
    EXPECT_EQ(p.exitCode, 5);
    EXPECT_NE(p.out.find("Runtime error 005 at opening SPRITES.DAT.\r\n"), std::string::npos) << p.out;
}

TEST(Program, AnOrderlyRunReportsLoadingAndReleaseAndEndsWithTheDisclaimer) {
    ScratchDir dir;
    dir.CopyGameData();
    dir.Write("keys.txt", "2000 Esc\n");
    const auto p = RunZubi({"--input=keys.txt", "--max-ticks=20000"}, dir.path());
    EXPECT_EQ(p.exitCode, 0) << p.out << p.err;
    // The figures after "Dos Free:", "Heap Free:" and "Stack Free:" are left out of the pieces, so
    // this test does not depend on their values.
    const std::vector<std::string> inOrder{
        kBanner,
        "Loading Data\r\n",
        "Initializing Sprites System\r\n",
        "\r\nStarting Timer - Complete\r\nStarting Sound - Complete\r\nDos Free:",
        "\r\nHeap Free:",
        "\r\nStack Free:",
        "\r\n\r\nPress any key to continue",
        kBanner,
        "Halted: Graphics Sound Timer - Releasing Memory - Complete\r\n",
    };
    // Each search begins where the last piece ended. That enforces the order, and it makes the
    // second banner a second printing rather than the first one found again.
    size_t at = 0;
    for (const auto& piece : inOrder) {
        const size_t found = p.out.find(piece, at);
        ASSERT_NE(found, std::string::npos) << "missing after " << at << ": " << piece << "\n" << p.out;
        at = found + piece.size();
    }
    const std::string disclaimer = Section(dir.Read("TEXTS.DAT"), "disclaimer");
    // Equality, not a search: the disclaimer follows the "Halted:" line directly and is the last
    // thing printed.
    EXPECT_EQ(p.out.substr(at), disclaimer);
}

TEST(Program, CtrlCEndsWith255WithoutTheDisclaimerAndGivesTheTimerBack) {
    ScratchDir dir;
    dir.CopyGameData();
    dir.Write("keys.txt", "1000 Ctrl-C\n");
    const auto p = RunZubi({"--input=keys.txt", "--trace=trace.txt", "--max-ticks=20000"}, dir.path());
    EXPECT_EQ(p.exitCode, 255);
    const std::string disclaimer = Section(dir.Read("TEXTS.DAT"), "disclaimer");
    EXPECT_EQ(p.out.find(disclaimer), std::string::npos);
    EXPECT_EQ(p.out.find("Runtime error"), std::string::npos);
    const std::string trace = dir.Read("trace.txt");
    // Port 43h is the timer chip's control register, and 34h selects channel 0, low byte then high
    // byte, in mode 2. Only what follows the last such write tells how the timer is left; earlier
    // rates in the trace do not matter.
    const size_t lastControl = trace.rfind(" OUT 0043 34\n");
    ASSERT_NE(lastControl, std::string::npos);
    const std::string tail = trace.substr(lastControl);
    EXPECT_NE(tail.find("OUT 0040 FF\n"), std::string::npos);
    EXPECT_EQ(tail.find("OUT 0040 6B"), std::string::npos) << "the timer must end slowed down";
}

TEST(Program, TheVirtualClockRepeatsARunExactly) {
    std::string out[2], trace[2], page[2];
    // Each run gets a fresh directory, so no file left by the first can influence the second.
    for (int run = 0; run < 2; ++run) {
        ScratchDir dir;
        dir.CopyGameData();
        dir.Write("keys.txt", "1500 Enter\n1800 Left\n2400 Up\n3000 Esc\n3600 Esc\n4400 Esc\n");
        const auto p =
            RunZubi({"--input=keys.txt", "--trace=trace.txt", "--snap=2600:page.bin", "--max-ticks=30000"}, dir.path());
        out[run] = p.out;
        trace[run] = dir.Read("trace.txt");
        page[run] = dir.Read("page.bin");
    }
    EXPECT_EQ(out[0], out[1]);
    EXPECT_EQ(trace[0], trace[1]);
    EXPECT_EQ(page[0], page[1]);
    // Two empty snapshots would also be equal, so the size shows that a page was really saved.
    EXPECT_EQ(page[0].size(), 16000u);
}

}  // namespace

namespace {

// The tick of the first write to the display adapter's registers: the
// picture mode being set up.
uint64_t FirstAdapterWrite(const std::string& trace) {
    // A trace line begins with its tick, so a line such as "57 OUT 03D4 0C" gives 57. The spaces
    // round the port number keep it from matching part of a longer field.
    std::istringstream in(trace);
    std::string line;
    while (std::getline(in, line))
        if (line.find(" 03D4 ") != std::string::npos || line.find(" 03D8 ") != std::string::npos)
            return std::stoull(line.substr(0, line.find(' ')));
    // With no such access the result is the largest tick. That fails the "below 100" check of the
    // run without /DEBUG, but passes the "at least 100" check of the other.
    return ~0ull;
}

TEST(Program, DebugWaitsForOneKeyAfterTheMemoryReportAndDiscardsTypedAhead) {
    for (bool debug : {false, true}) {
        ScratchDir dir;
        dir.CopyGameData();
        // "x" is typed before the report and must not end the wait; "y" does.
        dir.Write("keys.txt", "0 x\n100 y\n3000 Esc\n");
        std::vector<std::string> args{"--input=keys.txt", "--trace=trace.txt", "--max-ticks=20000"};
        if (debug) args.push_back("/DEBUG");
        const auto p = RunZubi(args, dir.path());
        EXPECT_EQ(p.exitCode, 0);
        const uint64_t picture = FirstAdapterWrite(dir.Read("trace.txt"));
        if (debug) {
            // Had the "x" of tick 0 ended the wait, the picture would have come before tick 100.
            EXPECT_GE(picture, 100u);
        } else {
            // The same keys without the switch: start-up alone reaches the picture before tick
            // 100, so the later tick in the other run comes from the wait and not from slow
            // loading.
            EXPECT_LT(picture, 100u);
        }
    }
}

}  // namespace
