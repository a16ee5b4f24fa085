// SPDX-License-Identifier: MIT
#include "host/web/web_scores.h"

#include <algorithm>
#include <vector>

#include "game/playloop.h"

namespace host::web {

namespace {

using Entry = std::array<uint8_t, shell::kEntryBytes>;

Entry EntryOf(const uint8_t* table, int i) {
    Entry e;
    std::copy_n(table + i * shell::kEntryBytes, shell::kEntryBytes, e.begin());
    return e;
}

// The score is the entry's first four bytes, low byte first: 10 27 00 00 (hex) gives 10000. Each
// byte is widened to unsigned before its shift, so a high top byte never shifts into a sign bit.
int32_t ScoreOf(const Entry& e) {
    return static_cast<int32_t>(static_cast<uint32_t>(e[0]) | static_cast<uint32_t>(e[1]) << 8 |
                                static_cast<uint32_t>(e[2]) << 16 | static_cast<uint32_t>(e[3]) << 24);
}

// The program's insertion of the game's score, and the page's keeper.
void (*g_insert)() = nullptr;
void (*g_keep)(const TableBytes&) = nullptr;

void InsertAndKeep() {
    // The insertion comes first, so that the table encoded for the keeper already holds the new
    // entry.
    if (g_insert) g_insert();
    if (g_keep) g_keep(ProgramTable());
}

}  // namespace

TableBytes DefaultTable() {
    shell::ScoreTable table;
    shell::SetDefaultScores(table);
    TableBytes bytes;
    shell::EncodeScores(table, bytes.data());
    return bytes;
}

TableBytes ProgramTable() {
    TableBytes bytes;
    shell::EncodeScores(shell::Scores, bytes.data());
    return bytes;
}

TableBytes MergeTables(const uint8_t* stored, size_t storedSize, const TableBytes& seen, const TableBytes& now) {
    // Past this check all five stored entries and the last score can be read within `storedSize`.
    if (stored == nullptr || storedSize < shell::kScoreFileBytes) return now;
    // This tab's new entries: those of `now` that `seen` does not account for.
    std::vector<Entry> old;
    for (int i = 0; i < 5; ++i) old.push_back(EntryOf(seen.data(), i));
    std::vector<Entry> added;
    for (int i = 0; i < 5; ++i) {
        const Entry e = EntryOf(now.data(), i);
        const auto same = std::find(old.begin(), old.end(), e);
        // Each seen entry accounts for one equal entry only: if `now` holds it twice and `seen`
        // once, the second counts as new.
        if (same != old.end()) old.erase(same);
        else added.push_back(e);
    }
    std::vector<Entry> table;
    for (int i = 0; i < 5; ++i) table.push_back(EntryOf(stored, i));
    // Best first, each after the equal scores already there.
    for (const Entry& e : added) {
        // With 900, 500, 500, 300, 100 stored, a new 500 goes before the 300, and the 100 becomes
        // sixth. When no score is lower, the place is the end.
        auto place = std::find_if(table.begin(), table.end(), [&](const Entry& t) { return ScoreOf(t) < ScoreOf(e); });
        table.insert(place, e);
    }
    TableBytes out;
    // The table has at least the five stored entries here; what was pushed past fifth place is
    // dropped.
    for (int i = 0; i < 5; ++i) std::copy(table[i].begin(), table[i].end(), out.begin() + i * shell::kEntryBytes);
    const bool played = !std::equal(now.begin() + shell::kEntriesBytes, now.end(), seen.begin() + shell::kEntriesBytes);
    std::copy_n(played ? now.begin() + shell::kEntriesBytes : stored + shell::kEntriesBytes, 4,
                out.begin() + shell::kEntriesBytes);
    return out;
}

void WatchScores(void (*keep)(const TableBytes& table)) {
    g_keep = keep;
    // A second call only changes the keeper. Hooking again would make g_insert point to
    // InsertAndKeep, which would then call itself without end.
    if (game::Shell.insertScore != &InsertAndKeep) {
        g_insert = game::Shell.insertScore;
        game::Shell.insertScore = &InsertAndKeep;
    }
}

}  // namespace host::web
