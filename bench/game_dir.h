// SPDX-License-Identifier: MIT
// A scratch directory holding the game's data files, removed afterwards.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

// The constructor makes a uniquely named directory and copies in the .DAT files except SCORES.DAT;
// the destructor deletes it with whatever a run left there.
struct GameDir {
    std::string path;
    GameDir() {
        namespace fs = std::filesystem;
        // mkdtemp overwrites the X's in place, so it needs a writable string.
        std::string t = (fs::temp_directory_path() / "zubi-bench-XXXXXX").string();
        path = ::mkdtemp(t.data());
        for (const auto& e : fs::directory_iterator(ZUBI_GAME_DIR))
            if (e.path().extension() == ".DAT" && e.path().filename() != "SCORES.DAT")
                fs::copy_file(e.path(), path + "/" + e.path().filename().string());
    }
    ~GameDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};
