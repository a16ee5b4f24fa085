// SPDX-License-Identifier: MIT
// The memory report at the end of loading gives the same figures in every
// build of the program (release, Debug, the sanitizers, the web page), as a
// DOS program's are the same on every machine: the heap holds the program's
// records at their own sizes, and the stack is the program's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/harness.h"
#include "platform/platform.h"

namespace {

struct ReportCase {
    const char* name;
    std::vector<std::string> args;
    const char* heap;  // the figure after "Heap Free:"
};
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

class MemoryReport : public ::testing::TestWithParam<ReportCase> {};

TEST_P(MemoryReport, GivesTheProgramsOwnFigures) {
    harness::ScratchDir dir;
    dir.CopyGameData();
    dir.Write("keys.txt", "100 Esc\n");
    std::vector<std::string> args{"--input=keys.txt", "--audio=none", "--midi=none", "--max-ticks=20000"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const auto p = harness::RunZubi(args, dir.path());
    EXPECT_EQ(p.exitCode, 0) << p.err;
    const std::string expected = std::string("\r\nHeap Free:") + GetParam().heap + "\r\nStack Free:1928\r\n";
    EXPECT_NE(p.out.find(expected), std::string::npos) << p.out;
}

// The AdLib takes its patch file and the speaker's and Tandy's sounds none;
// the CMS keeps its octave registers on the heap.
INSTANTIATE_TEST_SUITE_P(Devices, MemoryReport,
                         ::testing::Values(ReportCase{"AdLib", {}, "1656"}, ReportCase{"Speaker", {"/speaker"}, "1672"},
                                           ReportCase{"Cms", {"/cms"}, "1656"},
                                           ReportCase{"GeneralMidi", {"/gm"}, "1656"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A routine's frame counts while it is open, and the figure never goes
// below nothing.
TEST(StackFree, CountsTheOpenFramesAndItsOwnReturnAddress) {
    const uint16_t outside = platform::StackFree();
    {
        const platform::StackFrame frame(1000);
        EXPECT_EQ(platform::StackFree(), outside - 1000);
        {
            const platform::StackFrame deeper(4000);
            EXPECT_EQ(platform::StackFree(), 0);
        }
        EXPECT_EQ(platform::StackFree(), outside - 1000);
    }
    EXPECT_EQ(platform::StackFree(), outside);
    EXPECT_LT(outside, platform::kStackBytes);
}

}  // namespace
