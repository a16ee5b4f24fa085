// SPDX-License-Identifier: MIT
// The high-score table as the page keeps it in the browser: saved as soon as
// a game's entry is in the program's table (its initials typed), not only
// when the program ends, and merged with what other tabs of the same page
// saved meanwhile, so that no tab loses another's entries.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "shell/scores.h"

namespace host::web {

using TableBytes = std::array<uint8_t, shell::kScoreFileBytes>;

// The table the program starts with when there is no SCORES.DAT.
TableBytes DefaultTable();

// The table to store, from the one stored now (`stored`, `storedSize`
// bytes; none or too short: another tab reset it, or nothing was stored),
// the one this tab last stored or loaded (`seen`) and the program's table
// now (`now`).  The entries `now` has that `seen` has not are this tab's
// new ones; each goes into the stored table where the program would have
// put it (after every equal score already there).  The last score is this
// tab's when it changed since `seen`, else the stored one.  Without a
// stored table `now` is stored as it is.
TableBytes MergeTables(const uint8_t* stored, size_t storedSize, const TableBytes& seen, const TableBytes& now);

// The program's table as SCORES.DAT holds it.
TableBytes ProgramTable();

// Makes the page keep the program's table each time a game's score has gone
// into it: `keep` is called with the table after the entry's initials are
// typed (or after a game that did not place).  Called while the program
// runs; a later start of the program connects its units afresh.
void WatchScores(void (*keep)(const TableBytes& table));

}  // namespace host::web
