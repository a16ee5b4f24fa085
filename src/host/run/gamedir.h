// SPDX-License-Identifier: MIT
// The game directory: where the program keeps SCORES.DAT and finds its
// data files.  An installed zubi plays in a directory of the user's own
// over the installed data, so that it runs from anywhere and every user
// keeps their own scores.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host/run/data_files.h"  // kGameDataFiles, made from data/files.list
#include "host/run/options.h"

namespace host {

// Chooses the DOS current directory of the run, as two layers: the game
// directory, which holds SCORES.DAT, the pictures saved and any data file
// put there on purpose, over the data directory that holds every other
// data file (read in place, never copied):
// - `--game-dir=DIR`: DIR, over the installed data (or the data files
//   beside a zubi that has them);
// - an installed zubi: the per-user game directory ($XDG_DATA_HOME/zubi,
//   else ~/.local/share/zubi), made on the first run, over the installed
//   data directory; the directory it is started from plays no part;
// - a zubi with its data files beside it (a build tree, an unpacked copy)
//   started in a directory that holds data files: that directory over the
//   data beside the binary;
// - such a zubi started anywhere else: the directory of the binary, as if
//   it had been started there;
// - a zubi with no data anywhere: the current directory alone.
// Sets options.gameDir and options.dataDir.  Answers a one-line warning
// when the game directory cannot be made or written, or nothing: the game
// then plays, and its save of the scores either rewrites SCORES.DAT in
// place (the warning says so) or stops the program with the DOS error.
std::optional<std::string> ChooseGameDirectory(Options& options);

// Refuses output files that would overwrite what the program reads: an
// output option (--record, --trace, --snap, --audio=wav:, --midi=file:)
// that names one of the data files or SCORES.DAT of the game directory or
// the data directory once its symbolic links are followed, in any letter case as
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

// The path with the symbolic links of its last part followed, as opening it
// for writing would follow them (also to a file yet to be made); after 40
// links, or at one that cannot be read, the link where it stopped.
std::filesystem::path Followed(std::filesystem::path path);

}  // namespace host
