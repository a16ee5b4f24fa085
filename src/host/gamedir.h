// SPDX-License-Identifier: MIT
// The game directory: where the program finds its data files and keeps
// SCORES.DAT.  An installed zubi plays from a directory of the user's own,
// so that it runs from anywhere and every user keeps their own scores.
#pragma once

#include <optional>
#include <string>

#include "host/options.h"

namespace host {

// The game's data files, as the program opens them.
inline constexpr const char* kGameDataFiles[] = {
    "MAP.DAT",    "MAPTILES.DAT", "SPRITES.DAT", "FONTS.DAT",    "THEME.DAT",
    "PAT_ADLB.DAT", "PAT_GM.DAT", "PAT_MT32.DAT", "PAT_CUST.DAT", "TEXTS.DAT",
};

// Chooses the directory the program runs in and makes it the current one:
// - the current directory, when it holds any of the data files;
// - the current directory too for a zubi that has its data files beside it
//   (a build tree, an unpacked copy);
// - for an installed zubi, the per-user game directory ($XDG_DATA_HOME/zubi,
//   else ~/.local/share/zubi), created on the first run and given a copy of
//   every installed data file that it lacks or holds in an older form.
//   SCORES.DAT there is the user's and is never touched.
// The file names in `options` are made absolute first, so that they still
// name what the user meant.  Answers a warning when the per-user directory
// cannot be made ready (the program then runs in the current directory),
// or nothing.
std::optional<std::string> EnterGameDirectory(Options& options);

// Refuses output files that would overwrite what the program reads: an
// output option (--record, --trace, --snap, --audio=wav:, --midi=file:)
// that names one of the data files or SCORES.DAT of the game directory (the
// current one) once its symbolic links are followed, in any letter case as
// the program finds its files, or through another link to the same file.
// Answers the error, or nothing.
std::optional<std::string> OutputNamingGameFile(const Options& options);

// The pieces of that choice, for tests: the installed data directory of the
// executable at `exe` (empty when it has none), and the per-user directory
// from the environment's values (either may be null).
std::string InstalledDataDirectory(const std::string& exe);
std::string UserGameDirectory(const char* xdgDataHome, const char* home);
// Whether `dir` holds any of the data files (letters in any case).
bool HoldsGameData(const std::string& dir);

}  // namespace host
