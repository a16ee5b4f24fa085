// SPDX-License-Identifier: MIT
// The layers of src/ as its #include lines show them: a program unit reaches
// nothing past platform/, nothing outside host/ sees SDL or a host header,
// the machine sees neither the host nor the platform layer, and the platform
// layer sees only itself and the machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

namespace {

namespace fs = std::filesystem;

const char* const kProgramUnits[] = {"shell", "game", "input", "video", "sound", "support"};

bool IsProgramUnit(const std::string& folder) {
    for (const char* u : kProgramUnits)
        if (folder == u) return true;
    return false;
}

// Why `folder` (the first folder of a file under src/) may not include
// `target` (the text between the quotes or brackets), or nothing.
std::optional<std::string> Violation(const std::string& folder, const std::string& target, bool angled) {
    const std::string top = target.substr(0, target.find('/'));
    const bool sdl = angled && target.starts_with("SDL");
    if (folder != "host" && (sdl || (!angled && top == "host"))) return "only host/ sees SDL and the host";
    if (angled) return std::nullopt;
    if (IsProgramUnit(folder) && !IsProgramUnit(top) && top != "platform")
        return "a program unit reaches nothing past platform/";
    if (folder == "machine" && top != "machine") return "the machine sees only itself";
    if (folder == "platform" && top != "platform" && top != "machine")
        return "the platform layer sees only itself and the machine";
    return std::nullopt;
}

// The target of an #include line and whether it is in angle brackets.
std::optional<std::pair<std::string, bool>> IncludeOf(const std::string& line) {
    size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos || line[p] != '#') return std::nullopt;
    p = line.find_first_not_of(" \t", p + 1);
    if (p == std::string::npos || line.compare(p, 7, "include") != 0) return std::nullopt;
    p = line.find_first_not_of(" \t", p + 7);
    if (p == std::string::npos || (line[p] != '<' && line[p] != '"')) return std::nullopt;
    const bool angled = line[p] == '<';
    const size_t end = line.find(angled ? '>' : '"', p + 1);
    if (end == std::string::npos) return std::nullopt;
    return std::make_pair(line.substr(p + 1, end - p - 1), angled);
}

struct RuleCase {
    const char* folder;
    const char* target;
    bool angled;
    bool allowed;
};

TEST(Includes, TheRulesOfTheLayers) {
    const RuleCase cases[] = {
        {"game", "video/picture.h", false, true},    {"game", "platform/platform.h", false, true},
        {"game", "machine/machine.h", false, false}, {"sound", "host/options.h", false, false},
        {"video", "SDL2/SDL.h", true, false},        {"support", "cstdint", true, true},
        {"machine", "machine/pit.h", false, true},   {"machine", "platform/text.h", false, false},
        {"machine", "host/session.h", false, false}, {"machine", "SDL.h", true, false},
        {"platform", "machine/dos.h", false, true},  {"platform", "shell/title.h", false, false},
        {"host", "SDL.h", true, true},               {"host", "machine/pc.h", false, true},
    };
    for (const RuleCase& c : cases)
        EXPECT_EQ(!Violation(c.folder, c.target, c.angled).has_value(), c.allowed) << c.folder << " -> " << c.target;
}

TEST(Includes, EveryFileOfTheSourceTreeKeepsToItsLayer) {
    const fs::path src = fs::path(ZUBI_SOURCE_DIR) / "src";
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(src)) {
        if (!e.is_regular_file()) continue;
        const std::string ext = e.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        ++files;
        const fs::path rel = fs::relative(e.path(), src);
        const std::string folder = rel.begin()->string();
        EXPECT_NE(folder, rel.string()) << "a file directly in src/: " << rel;
        std::ifstream in(e.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            const auto include = IncludeOf(line);
            if (!include) continue;
            if (auto why = Violation(folder, include->first, include->second))
                ADD_FAILURE() << rel.string() << ":" << n << ": " << line << ": " << *why;
        }
    }
    EXPECT_GT(files, 0);
}

}  // namespace
