// SPDX-License-Identifier: MIT
// The picture in an ordinary terminal: sextants below 160 x 50 cells, and a
// line that names the size showing it whole when even they do not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/harness.h"
#include "e2e/hardening.h"

namespace {

// Runs the program once per table row on a terminal of that size and searches the raw output bytes
// for the glyphs and the hint. Each row states which cell kind must appear and which must not, so
// a wrong choice fails on both counts.
struct Size {
    int cols, rows;
    const char* cells;  // --terminal-cells
    bool sextants, halfBlocks;
    const char* hint;  // "": none
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Size.
void PrintTo(const Size& s, std::ostream* os) { *os << s.cols << "x" << s.rows << " " << s.cells; }

// A sextant cell holds 2 x 3 dots, a half block 1 x 2: 80 x 34 sextants give 160 x 102, 160 x 50
// half blocks 160 x 100. So 100 x 30 is wide enough but four rows short.
const Size kSizes[] = {
    {160, 50, "auto", false, true, ""},
    {120, 40, "auto", true, false, ""},
    {100, 30, "auto", true, false, "zubi: 80 x 34 cells show the whole picture (this terminal has 100 x 30)"},
    {80, 24, "auto", true, false, "zubi: 80 x 34 cells show the whole picture (this terminal has 80 x 24)"},
    {80, 24, "half", false, true, "zubi: 160 x 50 cells show the whole picture (this terminal has 80 x 24)"},
    {160, 50, "sextant", true, false, ""},
};

class SmallTerminal : public ::testing::TestWithParam<Size> {};

TEST_P(SmallTerminal, ShowsThePictureInCellsThatFit) {
    const Size& s = GetParam();
    harness::ScratchDir dir;
    dir.CopyGameData();
    dir.Write("script.txt", "100 Esc\n");
    const auto run = hardening::RunOnTerminal(
        hardening::ZubiCommand({"--display=terminal", "--clock=virtual", "--audio=none", "--midi=none",
                                "--input=script.txt", std::string("--terminal-cells=") + s.cells}),
        dir.path(), nullptr, 20000, s.cols, s.rows);
    EXPECT_EQ(run.exitCode, 0);
    // These three bytes begin the UTF-8 form of U+1FB00 to U+1FB3F, so one search covers the
    // sextants.
    EXPECT_EQ(run.output.find("\xf0\x9f\xac") != std::string::npos, s.sextants);
    EXPECT_EQ(run.output.find("\xe2\x96\x80") != std::string::npos, s.halfBlocks);
    if (*s.hint) {
        EXPECT_NE(run.output.find(s.hint), std::string::npos);
    } else {
        // Leaves out the numbers, so a hint naming any size fails.
        EXPECT_EQ(run.output.find("cells show the whole picture"), std::string::npos);
    }
}

// The cells word keeps the two 80 x 24 rows apart, as test names must be unique.
INSTANTIATE_TEST_SUITE_P(Hardening, SmallTerminal, ::testing::ValuesIn(kSizes), [](const auto& info) {
    return std::to_string(info.param.cols) + "x" + std::to_string(info.param.rows) + "_" + info.param.cells;
});

}  // namespace
