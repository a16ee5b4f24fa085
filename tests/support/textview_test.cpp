// SPDX-License-Identifier: MIT
// Paging a section of TEXTS.DAT to the console.
#include <gtest/gtest.h>

#include "harness/harness.h"
#include "support/textview.h"

namespace {

// Checks that ShowTextSection prints the lines between a section's marker and "@end" and waits for
// a key at each "****" line. Every case writes its own TEXTS.DAT, runs the viewer in a Pc and
// compares the complete console output. Keys are set to arrive at known ticks, so the tick count
// on return shows whether the viewer really waited for them.
const std::string kErase = [] {
    std::string s;
    // The prompt "Press any key to continue" has 25 characters; each round steps back, overwrites
    // one with a blank and steps back again.
    for (int i = 0; i < 25; ++i) s += "\b \b";
    return s;
}();

struct ViewCase {
    const char* name;
    std::string file;
    const char* section;
    std::string shown;
    int keys;  // keys the viewer waits for
    friend void PrintTo(const ViewCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }
};

class TextView : public testing::TestWithParam<ViewCase> {};

TEST_P(TextView, ShowsTheSection) {
    harness::ScratchDir dir;
    dir.Write("TEXTS.DAT", GetParam().file);
    harness::Pc pc;
    // Keys arrive at ticks 10, 20 and so on, one for each page break.
    for (int i = 0; i < GetParam().keys; ++i) pc.host().KeyAt(10 + 10 * i, *machine::KeyByName("Space"));
    uint64_t ticks = 0;
    EXPECT_EQ(pc.Run([&] {
        support::ShowTextSection(GetParam().section);
        ticks = pc.m().Ticks();
    }),
              0);
    EXPECT_EQ(pc.host().console, GetParam().shown);
    if (GetParam().keys > 0) {
        // The viewer returns on the tick of the last key: two breaks give 20.
        EXPECT_EQ(ticks, 10u * GetParam().keys);
    }
    EXPECT_EQ(pc.m().dos().OpenFiles(), 0);
}

// A marker must match its whole line, so "@help " with a blank is not found, though the case of
// the name does not matter. A section that is not found prints nothing and is no error. Two "****"
// lines in a row wait twice. The literal after \x1A is split because the B would otherwise be read
// as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextView,
    testing::Values(ViewCase{"plain", "intro\r\n@help\r\none\r\n\r\ntwo\r\n@end\r\n@disclaimer\r\nfree\r\n@end\r\n",
                             "help", "one\r\n\r\ntwo\r\n", 0},
                    ViewCase{"name_in_capitals", "@help\r\nA\r\n@end\r\n", "HeLP", "A\r\n", 0},
                    ViewCase{"marker_with_blank", "@help \r\nA\r\n@end\r\n", "help", "", 0},
                    ViewCase{"marker_on_last_line", "x\r\n@help\r\n", "help", "", 0},
                    ViewCase{"missing_section", "@other\r\nA\r\n@end\r\n", "help", "", 0},
                    ViewCase{"no_end_runs_to_eof", "@help\r\nA\r\nB", "help", "A\r\nB\r\n", 0},
                    ViewCase{"ctrl_z_ends_the_file",
                             "@help\r\nA\r\n\x1A"
                             "B\r\n@end\r\n",
                             "help", "A\r\n", 0},
                    ViewCase{"cr_alone_ends_lf_alone_does_not", "@help\rA\nB\r@end\r", "help", "A\nB\r\n", 0},
                    ViewCase{"long_line_cut_to_80", "@help\r\n" + std::string(100, 'x') + "\r\n@end\r\n", "help",
                             std::string(80, 'x') + "\r\n", 0},
                    ViewCase{"other_marker_is_text", "@help\r\n@disclaimer\r\n@end\r\n", "help", "@disclaimer\r\n", 0},
                    ViewCase{"page_breaks", "@help\r\nA\r\n****\r\n****\r\nB\r\n@end\r\n", "help",
                             "A\r\nPress any key to continue" + kErase + "Press any key to continue" + kErase + "B\r\n",
                             2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextViewFailure, MissingFileIsError2) {
    harness::ScratchDir dir;
    harness::Pc pc;
    EXPECT_EQ(pc.Run([] { support::ShowTextSection("help"); }), 2);
    EXPECT_EQ(pc.host().console, "Runtime error 002 at opening TEXTS.DAT.\r\n");
}

TEST(TextViewFailure, TypedAheadKeysDoNotTurnThePage) {
    harness::ScratchDir dir;
    dir.Write("TEXTS.DAT", "@help\r\nA\r\n****\r\nB\r\n@end\r\n");
    harness::Pc pc;
    // Already in the buffer when the viewer starts, so it must be thrown away at the page break.
    pc.m().keyboard().Push(*machine::KeyByName("a"));
    pc.host().KeyAt(50, *machine::KeyByName("b"));
    uint64_t ticks = 0;
    pc.Run([&] {
        support::ShowTextSection("help");
        ticks = pc.m().Ticks();
    });
    // A result of 50 means that only the second key turned the page.
    EXPECT_EQ(ticks, 50u);
}

}  // namespace
