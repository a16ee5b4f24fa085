// SPDX-License-Identifier: MIT
// The layers of src/ as its #include lines show them, in every .h and .cpp:
// the program's units stand in one order, support < video, sound < input <
// game < shell, and a unit includes only itself, the units below it and
// the platform layer (video and sound, side by side, not each other);
// nothing outside host/ sees SDL or a host header; the machine sees neither
// the host nor the platform layer, and the platform layer sees only itself
// and the machine.  Every library has src/ as its include directory, so the
// compiler would take an include against the order: this test refuses it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Unit {
    const char* name;
    int level;  // a unit includes only units of a lower level, and itself
};

// Lowest first.
constexpr Unit kProgramUnits[] = {
    {"support", 0}, {"video", 1}, {"sound", 1}, {"input", 2}, {"game", 3}, {"shell", 4},
};

const Unit* ProgramUnit(const std::string& folder) {
    for (const Unit& u : kProgramUnits)
        if (folder == u.name) return &u;
    return nullptr;
}

// What `unit` may include, as the refusal says it.
std::string AllowedTo(const Unit& unit) {
    std::string s = std::string(unit.name) + " may include only itself, ";
    for (const Unit& u : kProgramUnits)
        if (u.level < unit.level) s += std::string(u.name) + ", ";
    return s + "platform";
}

// Why `folder` (the first folder of a file under src/) may not include
// `target` (the text between the quotes or brackets), or nothing.
std::optional<std::string> Violation(const std::string& folder, const std::string& target, bool angled) {
    const std::string top = target.substr(0, target.find('/'));
    const bool sdl = angled && target.starts_with("SDL");
    if (folder != "host" && (sdl || (!angled && top == "host"))) return "only host/ sees SDL and the host";
    if (angled) return std::nullopt;
    if (const Unit* unit = ProgramUnit(folder)) {
        if (top == folder || top == "platform") return std::nullopt;
        const Unit* other = ProgramUnit(top);
        if (other == nullptr || other->level >= unit->level) return AllowedTo(*unit);
    }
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

// Every include against the layers in the .h and .cpp files under `src`,
// one line each: "src/game/bonus.cpp:11 includes shell/title.h: game may
// include only ...".  `files` counts the files read.
std::vector<std::string> Faults(const fs::path& src, int& files) {
    std::vector<std::string> faults;
    files = 0;
    for (const auto& e : fs::recursive_directory_iterator(src)) {
        if (!e.is_regular_file()) continue;
        const std::string ext = e.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        ++files;
        const fs::path rel = fs::relative(e.path(), src);
        const std::string folder = rel.begin()->string();
        if (folder == rel.string()) {
            faults.push_back("src/" + rel.string() + ": a file directly in src/");
            continue;
        }
        std::ifstream in(e.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            const auto include = IncludeOf(line);
            if (!include) continue;
            if (auto why = Violation(folder, include->first, include->second))
                faults.push_back("src/" + rel.string() + ":" + std::to_string(n) + " includes " + include->first +
                                 ": " + *why);
        }
    }
    return faults;
}

struct RuleCase {
    const char* folder;
    const char* target;
    bool angled;
    bool allowed;
};

TEST(Includes, TheRulesOfTheLayers) {
    const RuleCase cases[] = {
        // The program's units, in their order.
        {"shell", "game/playloop.h", false, true},
        {"shell", "input/keyboard.h", false, true},
        {"game", "input/keyboard.h", false, true},
        {"game", "video/picture.h", false, true},
        {"game", "sound/device.h", false, true},
        {"game", "support/gamestate.h", false, true},
        {"input", "video/picture.h", false, true},
        {"input", "sound/music.h", false, true},
        {"video", "support/datafile.h", false, true},
        {"sound", "support/datafile.h", false, true},
        {"game", "game/maze.h", false, true},
        {"support", "support/datafile.h", false, true},
        {"game", "platform/platform.h", false, true},
        {"support", "platform/platform.h", false, true},
        {"game", "shell/title.h", false, false},
        {"input", "game/player.h", false, false},
        {"input", "shell/title.h", false, false},
        {"video", "game/maze.h", false, false},
        {"video", "sound/device.h", false, false},
        {"sound", "video/picture.h", false, false},
        {"sound", "input/keyboard.h", false, false},
        {"support", "video/font.h", false, false},
        {"support", "shell/startup.h", false, false},
        {"game", "main.h", false, false},
        // Past the program.
        {"game", "machine/machine.h", false, false},
        {"sound", "host/run/options.h", false, false},
        {"video", "SDL2/SDL.h", true, false},
        {"support", "cstdint", true, true},
        {"machine", "machine/pit.h", false, true},
        {"machine", "platform/text.h", false, false},
        {"machine", "host/run/session.h", false, false},
        {"machine", "SDL.h", true, false},
        {"platform", "machine/dos.h", false, true},
        {"platform", "shell/title.h", false, false},
        {"host", "SDL.h", true, true},
        {"host", "machine/pc.h", false, true},
        {"host", "host/frontend/frontend.h", false, true},
        {"host", "shell/startup.h", false, true},
        {"shell", "host/frontend/window.h", false, false},
        {"platform", "host/output/output_file.h", false, false},
    };
    for (const RuleCase& c : cases)
        EXPECT_EQ(!Violation(c.folder, c.target, c.angled).has_value(), c.allowed) << c.folder << " -> " << c.target;
}

// A tree with includes against the order, in headers and sources alike:
// each is named with its file, its line and the rule it breaks.
TEST(Includes, AnIncludeAgainstTheOrderIsNamedWithItsRule) {
    const fs::path root = fs::temp_directory_path() / ("zubi_includes_" + std::to_string(::getpid()));
    fs::remove_all(root);
    const auto write = [&](const std::string& rel, const std::string& text) {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << text;
    };
    write("game/bonus.cpp", "#include \"game/bonus.h\"\n\n#include \"input/keyboard.h\"\n#include \"shell/title.h\"\n");
    write("video/picture.h", "#pragma once\n#include \"support/datafile.h\"\n#include \"game/maze.h\"\n");
    write("video/font.cpp", "  #  include <cstdint>\n#include \"sound/device.h\"\n");
    write("support/timer.cpp", "#include \"support/timer.h\"\n#include \"platform/platform.h\"\n");
    write("host/run/session.cpp",
          "#include \"host/frontend/frontend.h\"\n#include <SDL.h>\n#include \"game/maze.h\"\n");
    write("game/sounds.cpp", "#include \"host/output/audio_out.h\"\n");
    int files = 0;
    std::vector<std::string> faults = Faults(root, files);
    fs::remove_all(root);
    std::sort(faults.begin(), faults.end());
    const std::vector<std::string> expected = {
        "src/game/bonus.cpp:4 includes shell/title.h: game may include only itself, support, video, sound, input, "
        "platform",
        "src/game/sounds.cpp:1 includes host/output/audio_out.h: only host/ sees SDL and the host",
        "src/video/font.cpp:2 includes sound/device.h: video may include only itself, support, platform",
        "src/video/picture.h:3 includes game/maze.h: video may include only itself, support, platform",
    };
    EXPECT_EQ(faults, expected);
    EXPECT_EQ(files, 6);
}

TEST(Includes, EveryFileOfTheSourceTreeKeepsToItsLayer) {
    int files = 0;
    for (const std::string& fault : Faults(fs::path(ZUBI_SOURCE_DIR) / "src", files)) ADD_FAILURE() << fault;
    EXPECT_GT(files, 0);
}

}  // namespace
