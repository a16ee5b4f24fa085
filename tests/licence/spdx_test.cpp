// SPDX-License-Identifier: MIT
// Every source file of the tree begins with its licence line, and scripts/spdx
// puts it there in the comment of each kind of file, once.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "harness/harness.h"

namespace {

// Runs the script through the shell and gives its exit code, or -1 if the shell did not exit
// normally. `args` goes into the command line as it stands, so callers put their own quotes around
// paths. Output and errors both land in `log`, which each call overwrites.
int Spdx(const std::string& args, const std::string& log) {
    const std::string command = "'" + std::string(ZUBI_SOURCE_DIR) + "/scripts/spdx' " + args + " > '" + log + "' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Licence, EverySourceFileOfTheTreeHasItsLicenceLine) {
    harness::ScratchDir log;
    EXPECT_EQ(Spdx("--check '" + std::string(ZUBI_SOURCE_DIR) + "'", log.path() + "/log"), 0)
        << harness::ReadFile(log.path() + "/log") << "(scripts/spdx adds the line)";
}

// One file of the made-up tree: its path, its contents before the script runs and those expected
// after. Equal contents mean that the script must leave the file alone.
struct Kind {
    const char* name;
    const char* before;
    const char* after;
};

// The line goes first except where something else must: "#!" has to be the first bytes of a
// script, and an XML declaration has to open its document.
constexpr Kind kKinds[] = {
    {"src/a.cpp", "#include <x>\n", "// SPDX-License-Identifier: MIT\n#include <x>\n"},
    {"src/a.h", "", "// SPDX-License-Identifier: MIT\n"},
    {"CMakeLists.txt", "project(x)\n", "# SPDX-License-Identifier: MIT\nproject(x)\n"},
    {"cmake/x.cmake", "set(a 1)\n", "# SPDX-License-Identifier: MIT\nset(a 1)\n"},
    {"run", "#!/bin/sh\necho\n", "#!/bin/sh\n# SPDX-License-Identifier: MIT\necho\n"},
    {"data/maze.txt", "; the maze\n", "; SPDX-License-Identifier: MIT\n; the maze\n"},
    {"doc/x.6", ".TH X 6\n", ".\\\" SPDX-License-Identifier: MIT\n.TH X 6\n"},
    {"p/x.desktop", "[Desktop Entry]\n", "# SPDX-License-Identifier: MIT\n[Desktop Entry]\n"},
    {"p/x.xml.in", "<?xml version=\"1.0\"?>\n<c/>\n",
     "<?xml version=\"1.0\"?>\n<!-- SPDX-License-Identifier: MIT -->\n<c/>\n"},
    // A file that has the line keeps it where it is.
    {"src/b.cpp", "// zubi\n// SPDX-License-Identifier: MIT\n", "// zubi\n// SPDX-License-Identifier: MIT\n"},
    {"README.md", "# x\n", "# x\n"},
    {"notes.txt", "x\n", "x\n"},
    {"build/gen.h", "x\n", "x\n"},
};

TEST(Licence, TheScriptWritesTheLineInTheCommentOfEachKindAndOnlyOnce) {
    // The log has a directory of its own, so it is never among the files the script looks at.
    harness::ScratchDir tree, logs;
    for (const Kind& k : kKinds) {
        std::filesystem::create_directories(std::filesystem::path(tree.path() + "/" + k.name).parent_path());
        tree.Write(k.name, k.before);
    }
    // Set after the write, so that the loop below can tell whether rewriting the file kept its
    // mode.
    std::filesystem::permissions(tree.path() + "/run", std::filesystem::perms::owner_all);
    const std::string log = logs.path() + "/spdx.log";
    EXPECT_EQ(Spdx("--check '" + tree.path() + "'", log), 1);
    EXPECT_NE(harness::ReadFile(log).find("no licence line: src/a.cpp"), std::string::npos);
    EXPECT_EQ(harness::ReadFile(log).find("src/b.cpp"), std::string::npos);
    // The second run meets files that already have the line; expecting the same contents again
    // shows that it is not added twice.
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(Spdx("'" + tree.path() + "'", log), 0) << harness::ReadFile(log);
        for (const Kind& k : kKinds) EXPECT_EQ(harness::ReadFile(tree.path() + "/" + k.name), k.after) << k.name;
        EXPECT_TRUE((std::filesystem::status(tree.path() + "/run").permissions() &
                     std::filesystem::perms::owner_exec) != std::filesystem::perms::none)
            << "a script stays executable";
    }
    // README.md, notes.txt and build/gen.h still have no line here, yet the check passes: it does
    // not ask for one there.
    EXPECT_EQ(Spdx("--check '" + tree.path() + "'", log), 0) << harness::ReadFile(log);
}

}  // namespace
