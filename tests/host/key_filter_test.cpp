// SPDX-License-Identifier: MIT
// The terminal's bytes, decoded: the keys of the forms terminals send them
// in, the sequences that are no key read to their end and dropped, and
// every byte after them a key again, however the bytes are cut into reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/frontend/term_keys.h"
#include "host/frontend/terminal.h"

namespace {

// The names of the keys in `bytes`, the wait for the rest of a sequence over
// at the end; a volume step shows as "vol+" or "vol-".
std::vector<std::string> Decode(const std::string& bytes) {
    host::term::KeyBytes d;
    std::vector<host::term::DecodedKey> keys;
    for (const char c : bytes) d.Feed(static_cast<uint8_t>(c), keys);
    d.Expire(keys);
    EXPECT_FALSE(d.Partial());
    std::vector<std::string> names;
    for (const auto& k : keys) names.push_back(k.name ? k.name : k.volume > 0 ? "vol+" : "vol-");
    return names;
}

using Names = std::vector<std::string>;

TEST(KeyBytes, TheFormsOfXtermTheConsoleScreenAndTmux) {
    const std::pair<std::string, Names> cases[] = {
        // Cursor keys in both modes, 8-bit CSI and SS3 too.
        {"\x1b[A\x1b[B\x1b[C\x1b[D", {"Up", "Down", "Right", "Left"}},
        {"\x1bOA\x1bOD\x9b"
         "C\x8f"
         "B",
         {"Up", "Left", "Right", "Down"}},
        {"\x1b[H\x1b[F\x1bOH\x1bOF", {"Home", "End", "Home", "End"}},
        // The editing keys: xterm, the console and screen (1~ 4~), rxvt (7~ 8~).
        {"\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~\x1b[7~\x1b[8~",
         {"Home", "Ins", "Del", "End", "PgUp", "PgDn", "Home", "End"}},
        // F1 to F10: SS3, CSI ~, the console's ESC [ [; F11 and F12 are none of the PC's.
        {"\x1bOP\x1bOQ\x1bOR\x1bOS\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~",
         {"F1", "F2", "F3", "F4", "F5", "F6", "F10"}},
        {"\x1b[[A\x1b[[E\x1b[11~\x1b[14~", {"F1", "F5", "F1", "F4"}},
        // Modifiers: Shift keeps the key; Ctrl, Alt and every modified F-key give none.
        {"\x1b[1;2A\x1b[1;5A\x1b[1;3D\x1b[5;2~\x1b[5;5~\x1b[1;2P\x1b[15;2~\x1bO5A\x1bO2B", {"Up", "PgUp", "Down"}},
        // The keypad in application mode.
        {"\x1bOp\x1bOy\x1bOk\x1bOm\x1bOj\x1bOo\x1bOn\x1bOl\x1bOX\x1bOM",
         {"0", "9", "+", "-", "*", "/", ".", ",", "=", "Enter"}},
        // Controls, characters, Alt.
        {"\r\t\x7f\x08\x03 aZ~", {"Enter", "Tab", "Backspace", "Backspace", "Ctrl-C", "Space", "a", "Z", "~"}},
        {"\x01\n\x1a\x1c", {}},
        {"\x1bx\x1b\x03\x1b\x1b\x1b[A\x1b\x7f", {}},
        {"\x1b-\x1b+\x1b=\x1b\x1b-", {"vol-", "vol+", "vol+", "vol-"}},
        {"\x1b", {"Esc"}},
        {"\x1b\x1b", {}},  // Alt-Esc
        {"\x1b[Z\x1b[E\x1bOE", {}},
    };
    for (const auto& [bytes, names] : cases) EXPECT_EQ(Decode(bytes), names) << testing::PrintToString(bytes);
}

TEST(KeyBytes, WhatIsNoKeyIsDroppedAndTheNextByteIsAKeyAgain) {
    const std::pair<std::string, Names> cases[] = {
        // The bytes that broke the terminal's earlier decoder.
        {"\xf0\x1b[M\x91\x9b\xe6\x1b[!Fa", {"a"}},
        // Intermediate bytes, private markers, ':' sub-parameters, three parameters.
        {"\x1b[/Dx\x1b[ A\x1b[!D\x1b[$D\x1b[1;2 B\x9b\"Zy", {"x", "y"}},
        {"\x1b[?Da\x1b[>1;2C\x9b=A\x1b[<0;10;5Mb\x1b[1:2A\x1b[1;5;1A\x1b[27;5;13~c", {"a", "b", "c"}},
        // The mouse (three bytes of its own), CSI u, answers to queries, OSC.
        {"\x1b[M !!a\x1b[Mxyzb\x1b[97;5u\x1b[;u\x1b[?1;2c\x1b[12;40R", {"a", "b"}},
        // A sequence cut short by a control or a new ESC: the byte counts.
        {"\x1b[1\r\x1b[1;\x1b[B\x1b[\x7f\x9b\x1b[A", {"Enter", "Down", "Backspace", "Up"}},
        // UTF-8: characters beyond ASCII are none of the PC's; a cut one ends.
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"
         "a\xc3z\xe2\x82q\xe2\x9b"
         "A",
         {"a", "z", "q", "A"}},
        {"\x80\xbf\xc0\xc1\xf5\xff"
         "b",
         {"b"}},
        // Too long for a key: read to its final byte and dropped, however long.
        {"\x1b[" + std::string(100, '1') + "Az", {"z"}},
        {"\x1b[" + std::string(100000, ';') + "Bz", {"z"}},
        {"\x1bO" + std::string(40, '5') + "Az", {"z"}},
        // Cut short at the end: dropped.
        {"a\x1b[1;", {"a"}},
        {"a\x1bO", {"a"}},
        {"a\xe2\x82", {"a"}},
        {"a\x1b[M!", {"a"}},
    };
    for (const auto& [bytes, names] : cases) EXPECT_EQ(Decode(bytes), names) << testing::PrintToString(bytes);
}

// However a stream is cut into reads and however late the wait for the rest
// of a sequence ends, the decoder takes every byte and ends between keys.
TEST(KeyBytes, EveryByteHasAnOutcomeWhereverAReadEnds) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    for (int i = 0; i < 256; ++i)
        all += "\x1b[" + std::string(1, static_cast<char>(i)) + "\x9b" + std::string(1, static_cast<char>(i)) +
               "\x1bO" + std::string(1, static_cast<char>(i));
    for (const size_t cut : {1, 2, 3, 7, 64}) {
        auto keys = host::term::KeyDecoder::ForBytes();
        std::vector<host::InputEvent> events;
        for (size_t at = 0; at < all.size(); at += cut) {
            keys->Push(all.substr(at, cut));
            keys->Take(events, at % 3 == 0);
        }
        keys->Push("a");
        keys->Take(events, true);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().name, "a") << cut;
    }
}

}  // namespace
