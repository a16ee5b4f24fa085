// SPDX-License-Identifier: MIT
// --help and the bash completion come from one table: every host option the
// parser takes and every switch the program reads are in both, and the
// completion completes them in a real bash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "host/run/options.h"
#include "sound/device.h"

namespace {

namespace fs = std::filesystem;

std::optional<std::string> Parse(std::string arg) {
    host::Options o;
    char zubi[] = "zubi";
    char* argv[] = {zubi, arg.data()};
    return host::ParseOptions(2, argv, o);
}

TEST(OneTableOfOptions, EveryOptionOfTheTableIsOneThatTheParserTakes) {
    const std::string help = host::HostHelp(), completion = host::BashCompletion();
    for (const std::string& name : host::HostOptionNames()) {
        // With a value or without: either is a bad value at worst, never an unknown option.
        const auto bare = Parse(name), valued = Parse(name + "=x");
        EXPECT_TRUE(!bare || !valued ||
                    (bare->find("unknown") == std::string::npos && valued->find("unknown") == std::string::npos))
            << name;
        EXPECT_NE(help.find("  " + name), std::string::npos) << name;
        EXPECT_NE(completion.find(name), std::string::npos) << name;
    }
    EXPECT_EQ(Parse("--completion=bash"), std::nullopt);
    EXPECT_NE(Parse("--completion=tcsh"), std::nullopt);
}

// The switches the program reads: those of the sound device table with every
// port of their list, and every other one it asks SwitchGiven for by name.
std::set<std::string> SwitchesOfTheProgram() {
    std::set<std::string> all;
    for (const sound::SoundDeviceRow& row : sound::SoundDeviceTable) {
        all.insert(row.switchText);
        if (row.portList == 0) continue;
        for (uint16_t port : sound::PortList[row.portList - 1]) {
            if (port == 0) break;
            char text[16];
            std::snprintf(text, sizeof text, "%s:%03X", row.switchText, port);
            all.insert(text);
        }
    }
    const std::string given = "SwitchGiven(\"";
    for (const auto& e : fs::recursive_directory_iterator(std::string(ZUBI_SOURCE_DIR) + "/src")) {
        if (e.path().extension() != ".cpp") continue;
        const std::string code = harness::ReadFile(e.path().string());
        for (size_t at = code.find(given); at != std::string::npos; at = code.find(given, at + 1)) {
            const size_t from = at + given.size(), to = code.find("\")", from);
            if (to != std::string::npos) all.insert(code.substr(from, to - from));
        }
    }
    return all;
}

TEST(OneTableOfOptions, TheSwitchesOfHelpAndCompletionAreThoseTheProgramReads) {
    const std::vector<std::string> listed = host::ProgramSwitches();
    std::set<std::string> lower;
    for (std::string s : listed) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
        lower.insert(s);
    }
    std::set<std::string> program;
    for (std::string s : SwitchesOfTheProgram()) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
        program.insert(s);
    }
    EXPECT_EQ(lower, program);
    EXPECT_EQ(lower.size(), listed.size()) << "each switch once";
}

// What bash offers for a command line typed up to its end, with the
// completion script loaded as bash-completion loads it.
std::string Offered(const std::string& script, const std::string& line) {
    harness::ScratchDir dir;
    dir.Write("zubi.bash", script);
    dir.Write("line", line);
    dir.Write("try.sh",
              "source /usr/share/bash-completion/bash_completion\n"
              "source zubi.bash\n"
              "COMP_LINE=$(cat line); COMP_POINT=${#COMP_LINE}\n"
              // bash breaks words at '=' and ':' as well as at blanks.
              "read -ra COMP_WORDS <<< \"$(sed 's/\\([=:]\\)/ \\1 /g' <<< \"$COMP_LINE\")\"\n"
              "[[ $COMP_LINE == *' ' ]] && COMP_WORDS+=('')\n"
              "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
              "_zubi 2>/dev/null\n"
              "if [ ${#COMPREPLY[@]} -gt 0 ]; then printf '%s\\n' \"${COMPREPLY[@]}\" | sort | tr '\\n' ' '; fi\n");
    const std::string command = "cd '" + dir.path() + "' && bash --norc try.sh > out.txt 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << harness::ReadFile(dir.path() + "/out.txt");
    return harness::ReadFile(dir.path() + "/out.txt");
}

TEST(OneTableOfOptions, BashCompletesOptionsTheirValuesAndTheSwitches) {
    if (!fs::exists("/usr/share/bash-completion/bash_completion")) GTEST_SKIP() << "no bash-completion here";
    const std::string script = host::BashCompletion();
    struct Case {
        const char* line;
        const char* offered;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"zubi --dis", "--display= "},
             {"zubi --f", "--fullscreen "},
             {"zubi --display=t", "terminal "},
             {"zubi --machine=tandy", "tandy1000 tandytl "},
             {"zubi --midi=f", "file: "},
             {"zubi --audio=", "none sdl wav: "},
             {"zubi --clock=virtual /ad", "/adlib "},
             {"zubi /cms:2", "200 210 220 240 250 "},
             {"zubi /tandy", "/tandysoun "},
             {"zubi /h", "/help "},
             {"zubi --scale=", ""},
         })
        EXPECT_EQ(Offered(script, c.line), c.offered) << c.line;
}

TEST(OneTableOfOptions, TheBuiltCompletionIsWhatZubiWrites) {
    const fs::path built = fs::path(ZUBI_GAME_DIR).parent_path() / "packaging/completion/zubi";
    if (!fs::exists(built)) GTEST_SKIP() << "this build has no packaging";
    EXPECT_EQ(harness::ReadFile(built.string()), host::BashCompletion());
}

}  // namespace
