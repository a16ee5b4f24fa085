// SPDX-License-Identifier: MIT
// The replay file as read back: the digests it keeps, its lines, and the
// events it holds for an input script.
#include <gtest/gtest.h>

#include <string>

#include "host/run/digest.h"
#include "host/run/replay.h"

namespace {

// Checks the SHA-256 digest against known values, then the replay parser on texts built in memory.
// A replay is an input script with extra "#:" lines, closed by an events line that carries a count
// and a digest of the events. ParseReplay returns an error text or nothing, while the complete
// flag tells separately whether that closing line was reached.
TEST(ReplayDigest, IsSha256) {
    EXPECT_EQ(host::Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(host::Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Across the 64-byte blocks, given in pieces.
    host::Sha256 d;
    // 1000 single bytes fill 15 blocks of 64 and leave 40 over, so both the carrying between calls
    // and the final padding are exercised.
    for (int i = 0; i < 1000; ++i) d.Add("a");
    EXPECT_EQ(d.Hex(), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
}

// It stops after "events " so that each test can add its own count and digest.
const std::string kEnd = "#: end 9 exit 0\n#: table 00\n#: picture 00\n#: events ";

TEST(ReplayFile, ReadsItsLinesAndEvents) {
    host::Replay r;
    const std::string events = "5 Enter\n7 joy 10 -20 1\n";
    const std::string text = "# zubi replay 1\n#: machine ega\n#: switches /adlib /joy\n#: scores none\n" + events +
                             "#: check 2400 score 120 level 2\n#: game 1 tick 3000 score 130 level 2\n#: leave 8\n";
    host::Replay digest;
    // The digest can only be computed from parsed events, so a first pass reads the text with "x"
    // in its place; the second pass then reads the file with the real one.
    ASSERT_FALSE(host::ParseReplay(text + kEnd + "3 x\n", digest));
    const std::string full = text + kEnd + "3 " + host::EventsDigest(digest) + "\n";
    ASSERT_FALSE(host::ParseReplay(full, r));
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.machine, "ega");
    EXPECT_EQ(r.switches, "/adlib /joy");
    EXPECT_FALSE(r.scores);
    ASSERT_EQ(r.events.size(), 2u);
    EXPECT_EQ(r.events[1].event.x, 10);
    ASSERT_EQ(r.games.size(), 1u);
    EXPECT_EQ(r.games[0].score, 130);
    EXPECT_EQ(r.leaves, std::vector<uint64_t>{8});
    EXPECT_EQ(r.eventsDigest, host::EventsDigest(r));
}

TEST(ReplayFile, RefusesWhatItCannotHold) {
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"5 Enter\n", "no zubi replay"},
        {"# zubi replay 7\n", "a replay of format 7"},
        {"# zubi replay 1\n#: check 10 score x level 1\n" + kEnd + "0 0\n", "line 2: bad check line"},
        {"# zubi replay 1\n5 Flurb\n" + kEnd + "0 0\n", "line 2: unknown event 'Flurb'"},
        {"# zubi replay 1\n" + kEnd + "0 0\n#: machine vga\n#: events 0 0\n", "more after the end"},
        {"# zubi replay 1\n#: end 99999999999 exit 0\n#: events 0 0\n", "line 2: bad end line"},
    };
    for (const auto& c : cases) {
        host::Replay r;
        const auto error = host::ParseReplay(c.text, r);
        ASSERT_TRUE(error) << c.text;
        EXPECT_NE(error->find(c.error), std::string::npos) << *error;
    }
    // Without its last line it is only cut short.
    host::Replay r;
    // No error is returned here, so a caller has to look at complete to tell a cut-off replay from
    // a finished one.
    EXPECT_FALSE(host::ParseReplay("# zubi replay 1\n5 Enter\n#: end 9 exit 0\n", r));
    EXPECT_FALSE(r.complete);
}

}  // namespace
