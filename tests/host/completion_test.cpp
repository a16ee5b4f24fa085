// SPDX-License-Identifier: MIT
// --help and the completion scripts come from one table: every host option
// the parser takes and every switch the program reads are in both, and the
// scripts complete them, their values, file names, soundfonts and
// directories in a real bash, zsh and fish.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "host/run/completion.h"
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
    const std::string help = host::HostHelp();
    for (const std::string& name : host::HostOptionNames()) {
        // With a value or without: either is a bad value at worst, never an unknown option.
        const auto bare = Parse(name), valued = Parse(name + "=x");
        EXPECT_TRUE(!bare || !valued ||
                    (bare->find("unknown") == std::string::npos && valued->find("unknown") == std::string::npos))
            << name;
        EXPECT_NE(help.find("  " + name), std::string::npos) << name;
        for (const char* shell : {"bash", "zsh", "fish"})
            EXPECT_NE(host::Completion(shell).find(name.substr(2)), std::string::npos) << shell << " " << name;
    }
    for (const char* shell : {"bash", "zsh", "fish"})
        EXPECT_EQ(Parse(std::string("--completion=") + shell), std::nullopt);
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
// Files to complete: a MIDI file, soundfonts, a text and a directory with a
// soundfont in it.
void WriteFixtureFiles(const harness::ScratchDir& dir, const std::string& under) {
    fs::create_directories(dir.path() + "/" + under + "/d");
    for (const char* name : {"a.mid", "b.sf2", "C.SF3", "t.txt", "d/x.sf2"}) dir.Write(under + "/" + name, "");
}

std::string Offered(const std::string& script, const std::string& line) {
    harness::ScratchDir dir;
    dir.Write("zubi.bash", script);
    dir.Write("line", line);
    WriteFixtureFiles(dir, "here");
    dir.Write("try.sh",
              "source /usr/share/bash-completion/bash_completion\n"
              "source zubi.bash\n"
              "cd here\n"
              "COMP_LINE=$(cat ../line); COMP_POINT=${#COMP_LINE}\n"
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
             // bash puts the '/' after a directory itself.
             {"zubi --midi=file:", "C.SF3 a.mid b.sf2 d t.txt "},
             {"zubi --midi=synth:", "C.SF3 b.sf2 d "},
             {"zubi --midi synth:d/", "d/x.sf2 "},
             {"zubi --audio=wav:a", "a.mid "},
             {"zubi --game-dir=", "d "},
             {"zubi --completion=", "bash fish zsh "},
         })
        EXPECT_EQ(Offered(script, c.line), c.offered) << c.line;
}

// What zsh offers when Tab is pressed after `line`, in an interactive zsh
// on a pseudo-terminal of its own (zpty) with the script in its fpath: each
// match as the word it completes to, one a line.  Every call of compadd is
// caught and its matches written to a file.
constexpr const char* kZshInit = R"zsh(PROMPT=
RPROMPT=
fpath=($ZUBI_COMPLETION_DIR $fpath)
autoload -Uz compinit
compinit -u -D
bindkey '^I' complete-word
zmodload zsh/zutil
compadd() {
    if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then
        builtin compadd "$@"
        return
    fi
    local -a __hits __P __p __i __S
    builtin compadd -A __hits "$@"
    zparseopts -E P:=__P p:=__p i:=__i S:=__S
    local __h __f=0
    [[ "${@[1,(i)--]}" == *-[a-zA-Z]#f* ]] && __f=1
    for __h in $__hits; do
        local __d=
        (( __f )) && [[ -d ${__p[2]}$__h ]] && __d=/
        print -r -- "$IPREFIX${__i[2]}${__P[2]}${__p[2]}$__h$__d${__S[2]}" >> $ZUBI_COMPLETION_OUT
    done
    builtin compadd "$@"
}
# Once the completion is done, say so.
__zubi_done() { print done > $ZUBI_COMPLETION_OUT.done }
comppostfuncs=(__zubi_done)
print ready
)zsh";
// Types the line and Tab, waits until the completion is done (a shell with
// more input waiting may cut it short), then ends the shell.
constexpr const char* kZshCapture = R"zsh(zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "source ${(q)ZUBI_INIT}"
local line
while zpty -r z line; do [[ $line == *ready* ]] && break; done
zpty -w -n z "$(<$1)"$'\t'
repeat 1200; do [[ -e $ZUBI_COMPLETION_OUT.done ]] && break; sleep 0.05; done
zpty -w -n z $'\C-u exit\n'
while zpty -r z line; do :; done
zpty -d z
)zsh";

struct Offer {
    const char* line;
    const char* offered;  // the words completed to, sorted, each followed by a blank
};

// The same table for zsh and fish: both offer the whole word completed to.
constexpr Offer kOffers[] = {
    {"zubi --dis", "--display "},
    {"zubi --f", "--fullscreen "},
    {"zubi --display=t", "--display=terminal "},
    {"zubi --machine=tandy", "--machine=tandy1000 --machine=tandytl "},
    {"zubi --midi=",
     "--midi=alsa: --midi=file: --midi=list --midi=none --midi=synth --midi=synth-effects --midi=synth-effects: --midi=synth: "},
    {"zubi --midi=file:", "--midi=file:C.SF3 --midi=file:a.mid --midi=file:b.sf2 --midi=file:d/ --midi=file:t.txt "},
    {"zubi --midi=synth:", "--midi=synth:C.SF3 --midi=synth:b.sf2 --midi=synth:d/ "},
    {"zubi --midi=synth:d/", "--midi=synth:d/x.sf2 "},
    {"zubi --midi=synth-effects:", "--midi=synth-effects:C.SF3 --midi=synth-effects:b.sf2 --midi=synth-effects:d/ "},
    {"zubi --midi synth:b", "synth:b.sf2 "},
    {"zubi --audio=wav:", "--audio=wav:C.SF3 --audio=wav:a.mid --audio=wav:b.sf2 --audio=wav:d/ --audio=wav:t.txt "},
    {"zubi --game-dir=", "--game-dir=d/ "},
    {"zubi --game-dir ", "d/ "},
    {"zubi --input=a", "--input=a.mid "},
    {"zubi --completion=", "--completion=bash --completion=fish --completion=zsh "},
    {"zubi --clock=virtual /ad", "/adlib "},
    {"zubi /cms:2", "/cms:200 /cms:210 /cms:220 /cms:240 /cms:250 "},
    {"zubi /h", "/help "},
    {"zubi --scale=", ""},
};

std::string SortedWords(const std::string& lines) {
    std::set<std::string> words;
    size_t at = 0;
    while (at < lines.size()) {
        const size_t end = std::min(lines.find('\n', at), lines.size());
        std::string word = lines.substr(at, end - at);
        word = word.substr(0, word.find('\t'));  // fish gives a description after a tab
        if (!word.empty()) words.insert(word);
        at = end + 1;
    }
    std::string all;
    for (const std::string& w : words) all += w + " ";
    return all;
}

bool Have(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(OneTableOfOptions, ZshCompletesOptionsTheirValuesFilesDirectoriesAndTheSwitches) {
    if (!Have("zsh")) GTEST_SKIP() << "no zsh here";
    harness::ScratchDir dir;
    fs::create_directories(dir.path() + "/functions");
    dir.Write("functions/_zubi", host::ZshCompletion());
    dir.Write("init.zsh", kZshInit);
    dir.Write("capture.zsh", kZshCapture);
    WriteFixtureFiles(dir, "here");
    for (const Offer& c : kOffers) {
        dir.Write("line", c.line);
        fs::remove(dir.path() + "/out.txt");
        fs::remove(dir.path() + "/out.txt.done");
        const std::string command = "cd '" + dir.path() + "/here' && ZUBI_COMPLETION_DIR=../functions " +
                                    "ZUBI_COMPLETION_OUT=../out.txt ZUBI_INIT=../init.zsh timeout 60 zsh -f " +
                                    "../capture.zsh ../line >../log.txt 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << c.line << "\n" << dir.Read("log.txt");
        EXPECT_EQ(SortedWords(dir.Exists("out.txt") ? dir.Read("out.txt") : ""), c.offered) << c.line;
    }
}

TEST(OneTableOfOptions, FishCompletesOptionsTheirValuesFilesDirectoriesAndTheSwitches) {
    if (!Have("fish")) GTEST_SKIP() << "no fish here";
    harness::ScratchDir dir;
    dir.Write("zubi.fish", host::FishCompletion());
    WriteFixtureFiles(dir, "here");
    for (const Offer& c : kOffers) {
        dir.Write("line", c.line);
        const std::string command = "cd '" + dir.path() +
                                    "/here' && timeout 60 fish --no-config -c "
                                    "'source ../zubi.fish; complete -C (cat ../line)' >../out.txt 2>../log.txt";
        EXPECT_EQ(std::system(command.c_str()), 0) << c.line << "\n" << dir.Read("log.txt");
        EXPECT_EQ(SortedWords(dir.Read("out.txt")), c.offered) << c.line;
        EXPECT_EQ(dir.Read("log.txt"), "") << c.line;
    }
}

TEST(OneTableOfOptions, TheBuiltCompletionsAreWhatZubiWrites) {
    const fs::path built = fs::path(ZUBI_GAME_DIR).parent_path() / "packaging/completion";
    if (!fs::exists(built)) GTEST_SKIP() << "this build has no packaging";
    EXPECT_EQ(harness::ReadFile((built / "zubi").string()), host::BashCompletion());
    EXPECT_EQ(harness::ReadFile((built / "_zubi").string()), host::ZshCompletion());
    EXPECT_EQ(harness::ReadFile((built / "zubi.fish").string()), host::FishCompletion());
}

}  // namespace
