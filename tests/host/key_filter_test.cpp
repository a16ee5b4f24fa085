// SPDX-License-Identifier: MIT
// The bytes from the terminal on their way to libtermkey: the sequences it
// cannot decode are dropped, every other byte goes on in its order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/terminal.h"

namespace {

struct FilterCase {
    std::vector<std::string> reads;  // the bytes as they come, read by read
    std::string out;                 // what libtermkey is given
    std::string held;                // what waits for more
};

TEST(KeyFilter, DropsCsiSequencesWithAnIntermediateByteAndKeepsTheRest) {
    const FilterCase cases[] = {
        // Keys as terminals send them go on whole.
        {{"a\x1b[A\x1bOB\x1b[15~\x1b[1;5C\r"}, "a\x1b[A\x1bOB\x1b[15~\x1b[1;5C\r", ""},
        {{"\x1b]0;x\x07\xc3\xa9\x1b[1?A"}, "\x1b]0;x\x07\xc3\xa9\x1b[1?A", ""},
        // An intermediate byte anywhere before the final byte.
        {{"\x1b[/Dx"}, "x", ""},
        {{"\x1b[ A\x1b[!D\x1b[$D\x1b[1;2 B\x1b[? C\x9b\"Z"}, "", ""},
        // A private marker first.
        {{"\x1b[?Dx\x1b[>1;2C\x9b=A\x1b[<0;10;5M"}, "x", ""},
        // The mouse, and CSI u.
        {{"\x1b[M\x9b\xff\xff\x1b[/Pq\x1b[;u\x1b[97;5u"}, "\x9b\xff\xff\x1b[/Pq", ""},
        // A sequence ends at the first byte from 0x40 on, whatever it is:
        // what follows is keys again.
        {{"\x1b[<0;\x0b\x1b[ A"}, " A", ""},
        // ESC before such a sequence still waits: what follows may make one
        // with it, and does here.
        {{"\x1b\x1b[ A[ Ab"}, "b", ""},
        {{"\x1b\x1b[ Ax"}, "\x1bx", ""},
        // Split between reads.
        {{"\x1b", "[", " ", "A", "\x1b[", "B"}, "\x1b[B", ""},
        {{"q\x1b[1;"}, "q", "\x1b[1;"},
        {{"\x1b\x1b"}, "", "\x1b\x1b"},
        // A sequence without its final byte for too long is no key: it is
        // dropped whole.
        {{"\x1b[" + std::string(100, '1') + "Az"}, "z", ""},
        {{"\x1b[" + std::string(10000, '1'), "Az"}, "z", ""},
    };
    for (const FilterCase& c : cases) {
        std::string held, out;
        for (const std::string& r : c.reads) host::term::FilterKeyBytes(held, r, out);
        EXPECT_EQ(out, c.out) << testing::PrintToString(c.reads);
        EXPECT_EQ(held, c.held) << testing::PrintToString(c.reads);
    }
}

TEST(KeyFilter, WhatWaitsIsHandedOnOnceTheWaitIsOver) {
    const std::pair<const char*, const char*> cases[] = {
        {"\x1b", "\x1b"},            // ESC on its own
        {"\x1b[1", "\x1b[1"},        // cut short: libtermkey makes Alt-[ and 1 of it
        {"\x1b\x1b[1 ", "\x1b"},     // begun with an intermediate byte: dropped
        {"\x9b!", ""},
        {"\x1b[>1", ""},
    };
    for (const auto& [held, out] : cases) {
        std::string h = held, o;
        host::term::ReleaseKeyBytes(h, o);
        EXPECT_EQ(o, out) << testing::PrintToString(std::string(held));
        EXPECT_EQ(h, "");
    }
}

// The sequences that crashed libtermkey, through the decoder: the keys
// around them come out.
TEST(KeyFilter, TheDecoderSurvivesThemAndKeepsTheKeysAround) {
    for (const char* bad : {"\x1b[/D", "\x1b[ A", "\x1b[!D", "\x1b[$D", "\x1b[? H", "\x1b\x1b[ A[ A", "\x9b Z",
                            "\x1b[?D", "\x9b?C", "\x1b[;u"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(bad)));
        auto keys = host::term::KeyDecoder::ForBytes("xterm");
        ASSERT_NE(keys, nullptr);
        keys->Push(std::string("a") + bad + "b");
        std::vector<host::InputEvent> events;
        keys->Take(events, true);
        std::vector<std::string> names;
        for (const auto& e : events) names.push_back(e.name);
        EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    }
}

}  // namespace
