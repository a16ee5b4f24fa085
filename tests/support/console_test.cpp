// SPDX-License-Identifier: MIT
// Console, keys, number texts and the switch search.
#include <gtest/gtest.h>

#include "harness/harness.h"
#include "support/console.h"

namespace {

using namespace support;

// Checks the number texts, letter case, switch search and key reading of the support code. The
// text functions are called directly, the switch search needs a Pc for its command tail, and the
// key functions run inside pc.Run with keys pushed at once or set to arrive at a later tick.
// Ctrl-C ends the program with 255 during output or a key test, while ReadKey returns it as an
// ordinary character.
TEST(NumberTexts, ScoreDecimalAndHex) {
    EXPECT_EQ(ScoreText(0), "00000000");
    EXPECT_EQ(ScoreText(99999999), "99999999");
    EXPECT_EQ(ScoreText(1234567), "01234567");
    EXPECT_EQ(ScoreText(10000), "00010000");
    EXPECT_EQ(DecimalText(0, 0), "0");
    EXPECT_EQ(DecimalText(42, 5), "   42");
    EXPECT_EQ(DecimalText(-7, 3), " -7");
    // Written as a subtraction because 2147483648 does not fit an int. The full text has 11
    // characters, so the last digit is lost.
    EXPECT_EQ(DecimalText(-2147483647 - 1, 0), "-214748364");  // cut to 10 characters
    EXPECT_EQ(DecimalText(5, 20), "          ");               // cut after the padding
    EXPECT_EQ(HexText(0), "0000");
    EXPECT_EQ(HexText(65535), "FFFF");
    EXPECT_EQ(HexText(0x388), "0388");
    EXPECT_EQ(HexText(0xC0), "00C0");
}

TEST(CaseTexts, OnlyAsciiLettersChange) {
    // The brackets and braces are direct neighbours of the letter ranges, so a range check that is
    // off by one would show here.
    const Text mixed("aZ09[]{}\x84\xE1-x");
    EXPECT_EQ(UpperText(mixed), "AZ09[]{}\x84\xE1-X");
    EXPECT_EQ(LowerText(mixed), "az09[]{}\x84\xE1-x");
}

struct SwitchCase {
    const char* tail;
    const char* name;
    bool given;
    friend void PrintTo(const SwitchCase& c, std::ostream* os) { *os << '"' << c.tail << '"'; }
};

class Switches : public testing::TestWithParam<SwitchCase> {};

TEST_P(Switches, WholeParametersWithoutRegardToCase) {
    harness::Pc pc;
    pc.SetCommandTail(GetParam().tail);
    EXPECT_EQ(SwitchGiven(GetParam().name), GetParam().given) << '"' << GetParam().tail << '"';
}

std::string SwitchName(const testing::TestParamInfo<SwitchCase>& info) {
    const SwitchCase& c = info.param;
    const std::string tail = harness::CaseName(c.tail);
    // "/?" holds no letter or digit to make a test name from, so it gets a word of its own.
    const std::string name = std::string(c.name) == "/?" ? "help" : harness::CaseName(c.name);
    return (tail.empty() ? "empty" : tail) + (c.given ? "_gives_" : "_lacks_") + name;
}

// Blanks and tabs separate parameters but a slash does not, so "/joy/safe" is one parameter and
// matches neither name.
INSTANTIATE_TEST_SUITE_P(Tails, Switches,
                         testing::Values(SwitchCase{"  /SAFE   /joy", "/safe", true},
                                         SwitchCase{"/safe:1", "/safe", false}, SwitchCase{"/Joy", "/joy", true},
                                         SwitchCase{"/joystick", "/joy", false}, SwitchCase{"-joy", "/joy", false},
                                         SwitchCase{"/joy/safe", "/joy", false}, SwitchCase{"", "/joy", false},
                                         SwitchCase{"/cms:240", "/CMS:240", true},
                                         SwitchCase{"\t/debug\t", "/debug", true}, SwitchCase{"x /? y", "/?", true}),
                         SwitchName);

TEST(Keys, FlushLeavesNothingAndExtendedKeysComeInTwoReads) {
    harness::Pc pc;
    pc.Run([&] {
        FlushKeys();  // nothing typed: returns at once
        for (const char* k : {"a", "b", "Enter"}) pc.m().keyboard().Push(*machine::KeyByName(k));
        EXPECT_TRUE(KeyPressed());
        FlushKeys();
        EXPECT_FALSE(KeyPressed());
        pc.m().keyboard().Push(*machine::KeyByName("Up"));
        // An extended key gives 0 first and its scan code, here 0x48, on the next read; in
        // between, KeyPressed must still report a key.
        EXPECT_EQ(ReadKey(), 0);
        EXPECT_TRUE(KeyPressed());
        EXPECT_EQ(ReadKey(), 0x48);
        EXPECT_FALSE(KeyPressed());
    });
}

TEST(Keys, ReadKeyWaitsForTheNextKey) {
    harness::Pc pc;
    pc.host().KeyAt(30, *machine::KeyByName("x"));
    uint8_t key = 0;
    uint64_t at = 0;
    pc.Run([&] {
        key = WaitKey();
        at = pc.m().Ticks();
    });
    EXPECT_EQ(key, 'x');
    // Equality with the tick of the key shows that the wait neither returned early nor overslept.
    EXPECT_EQ(at, 30u);
}

TEST(Keys, CtrlCDuringOutputOrKeyTestEndsWith255AfterTheExitChain) {
    // Static so that the lambda below, which must not capture to fit ExitProc, can still reach it.
    static bool chainRan;
    for (bool duringOutput : {true, false}) {
        harness::Pc pc;
        chainRan = false;
        pc.host().KeyAt(3, *machine::KeyByName("Ctrl-C"));
        const int code = pc.Run([&] {
            platform::ExitProc = [] { chainRan = true; };
            for (;;) {
                // Lets emulated time pass so that the key set for tick 3 arrives; the loop has no
                // other way out than the stop.
                platform::Idle();
                if (duringOutput) ConsoleWrite("x");
                else KeyPressed();
            }
        });
        EXPECT_EQ(code, 255);
        EXPECT_TRUE(chainRan);
        // This ending goes through the exit chain but is not a runtime error, so no such message
        // may appear.
        EXPECT_EQ(pc.host().console.find("Runtime"), std::string::npos);
    }
}

TEST(Keys, CtrlCIsAnOrdinaryKeyForReadKey) {
    harness::Pc pc;
    pc.host().KeyAt(3, *machine::KeyByName("Ctrl-C"));
    uint8_t key = 0;
    EXPECT_EQ(pc.Run([&] { key = ReadKey(); }), 0);
    EXPECT_EQ(key, 3);
}

TEST(Keys, CtrlBreakEndsAtTheNextKeyTest) {
    harness::Pc pc;
    pc.host().BreakAt(5);
    const int code = pc.Run([] {
        for (;;) {
            platform::Idle();
            KeyPressed();
        }
    });
    EXPECT_EQ(code, 255);
}

}  // namespace
