// SPDX-License-Identifier: MIT
// The page's merge of the high-score table it stores with the one another
// tab of the page stored meanwhile.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/web/web_scores.h"

namespace {

using host::web::TableBytes;

// One high-score entry as a test writes it; Table lays it out as nine bytes.
struct Row {
    int32_t score;
    std::string initials;
};

// The 49 bytes of SCORES.DAT: five entries of score, length, initials and
// the default flag, then the last score.
TableBytes Table(const std::vector<Row>& rows, int32_t last = 0) {
    // Zero filling leaves the default flag, at offset 8 of each entry, clear when the initials
    // have three letters.
    TableBytes t{};
    // Writes v low byte first, so 150 becomes 96 00 00 00 in hex.
    auto put = [&](size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) t[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    };
    // Rows must hold five entries, since rows[i] is not bounds-checked. Entry i starts at 9 * i,
    // so the last one ends at byte 44 and the last score follows at 45.
    for (size_t i = 0; i < 5; ++i) {
        put(i * 9, rows[i].score);
        t[i * 9 + 4] = static_cast<uint8_t>(rows[i].initials.size());
        for (size_t k = 0; k < rows[i].initials.size(); ++k) t[i * 9 + 5 + k] = rows[i].initials[k];
    }
    put(45, last);
    return t;
}

// Turns a table into readable text for failure messages. The default flags are left out, so equal
// text does not prove equal bytes.
std::string Show(const TableBytes& t) {
    std::string s;
    for (int i = 0; i < 5; ++i) {
        const uint8_t* p = &t[i * 9];
        s += std::to_string(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24) + " " +
             std::string(reinterpret_cast<const char*>(p + 5), p[4]) + ", ";
    }
    return s + "last " + std::to_string(t[45] | t[46] << 8 | t[47] << 16 | t[48] << 24);
}

// The table each merge case starts from as seen; the entries that now has beyond it are what this
// tab added.
const TableBytes kLow = Table({{50, "AAA"}, {40, "BBB"}, {30, "CCC"}, {20, "DDD"}, {10, "EEE"}});

TEST(PageScores, MergesWhatThisTabAddedIntoWhatIsStored) {
    struct Case {
        const char* name;
        const TableBytes* stored;  // nullptr: nothing stored
        // For example, 45 TWO is in now but not in seen, so it goes between 50 and 40 of the
        // stored table and 20 DDD drops off the end. Additions go by count: a second 50 AAA is new
        // although seen holds one. The last score comes from now, but the stored one stays when
        // now equals seen.
        TableBytes seen, now, want;
    };
    const TableBytes one = Table({{150, "ONE"}, {50, "AAA"}, {40, "BBB"}, {30, "CCC"}, {20, "DDD"}}, 150);
    const Case cases[] = {
        {"one tab: its own table", &kLow, kLow, one, one},
        {"nothing stored: the program's table", nullptr, kLow, one, one},
        {"another tab placed first: an equal score after the one there", &one, kLow,
         Table({{150, "TWO"}, {50, "AAA"}, {40, "BBB"}, {30, "CCC"}, {20, "DDD"}}, 150),
         Table({{150, "ONE"}, {150, "TWO"}, {50, "AAA"}, {40, "BBB"}, {30, "CCC"}}, 150)},
        {"a lower score below the other tab's", &one, kLow,
         Table({{50, "AAA"}, {45, "TWO"}, {40, "BBB"}, {30, "CCC"}, {20, "DDD"}}, 45),
         Table({{150, "ONE"}, {50, "AAA"}, {45, "TWO"}, {40, "BBB"}, {30, "CCC"}}, 45)},
        {"the program's end after its game was stored: the other tab's stay", &one, kLow, kLow, one},
        {"two games of this tab in one save", &one, kLow,
         Table({{60, "BIG"}, {50, "AAA"}, {40, "BBB"}, {35, "MID"}, {30, "CCC"}}, 35),
         Table({{150, "ONE"}, {60, "BIG"}, {50, "AAA"}, {40, "BBB"}, {35, "MID"}}, 35)},
        {"an entry like one already there is added again", &kLow, kLow,
         Table({{50, "AAA"}, {50, "AAA"}, {40, "BBB"}, {30, "CCC"}, {20, "DDD"}}, 50),
         Table({{50, "AAA"}, {50, "AAA"}, {40, "BBB"}, {30, "CCC"}, {20, "DDD"}}, 50)},
        {"a game that did not place: only its last score", &one, kLow,
         Table({{50, "AAA"}, {40, "BBB"}, {30, "CCC"}, {20, "DDD"}, {10, "EEE"}}, 5),
         Table({{150, "ONE"}, {50, "AAA"}, {40, "BBB"}, {30, "CCC"}, {20, "DDD"}}, 5)},
    };
    for (const Case& c : cases) {
        const TableBytes got =
            host::web::MergeTables(c.stored ? c.stored->data() : nullptr, c.stored ? 49 : 0, c.seen, c.now);
        // The text comparison makes a mismatch legible; the byte comparison after it also covers
        // the flags.
        EXPECT_EQ(Show(got), Show(c.want)) << c.name;
        EXPECT_EQ(got, c.want) << c.name;
    }
}

TEST(PageScores, ATooShortStoredTableGivesWayToTheProgramsTable) {
    const TableBytes one = Table({{150, "ONE"}, {50, "AAA"}, {40, "BBB"}, {30, "CCC"}, {20, "DDD"}}, 150);
    // Ten bytes reach just past the first entry, so nothing is merged from them and now comes back
    // unchanged.
    EXPECT_EQ(host::web::MergeTables(one.data(), 10, kLow, one), one);
    // A longer one is read as the program reads it: its first 49 bytes.
    std::vector<uint8_t> longer(kLow.begin(), kLow.end());
    // The eleven filler bytes would show up in the result if they were read as table data.
    longer.resize(60, 0xEE);
    EXPECT_EQ(host::web::MergeTables(longer.data(), longer.size(), kLow, one), one);
}

TEST(PageScores, TheBuiltInTableIsTheOneTheProgramStartsWith) {
    const TableBytes t = host::web::DefaultTable();
    // Three bytes are enough for 80000, which is 0x013880.
    EXPECT_EQ(t[0] | t[1] << 8 | t[2] << 16, 80000);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&t[5]), t[4]), "KES");
}

}  // namespace
