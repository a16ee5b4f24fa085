// SPDX-License-Identifier: MIT
// The command line as a Linux player uses it: both forms of a value, the
// short help and version, errors that list what is allowed, the config
// file under the command line, and the manual page that names every option.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "host/run/options.h"

namespace {

// Builds an argv as main gets it and hands it to ParseOptions. The arguments are taken by value so
// that argv can point at writable strings, and the program name goes in before any pointer is
// taken, since an insertion moves the strings. An empty return means the options were accepted,
// hence ASSERT_FALSE for success. The strings die on return, so whatever the tests read from the
// Options afterwards cannot point into them.
std::optional<std::string> Parse(std::vector<std::string> args, host::Options& o, const std::string& config = {}) {
    args.insert(args.begin(), "zubi");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return host::ParseOptions(static_cast<int>(argv.size()), argv.data(), o, config);
}

TEST(CommandLine, AValueFollowsItsOptionWithAnEqualsSignOrAsTheNextWord) {
    host::Options joined, apart;
    // A repeated --snap adds to the list instead of replacing the last one, and the path is what
    // follows the colon: 6:b.bin gives b.bin.
    ASSERT_FALSE(Parse({"--display=none", "--machine=cga", "--snap=5:a.png", "--snap=6:b.bin", "/joy"}, joined));
    ASSERT_FALSE(
        Parse({"--display", "none", "--machine", "cga", "--snap", "5:a.png", "--snap", "6:b.bin", "/joy"}, apart));
    // Both forms are held against fixed values, not against each other, so a mistake common to
    // both would still show.
    for (const host::Options* o : {&joined, &apart}) {
        EXPECT_EQ(o->display, host::DisplayKind::None);
        EXPECT_EQ(o->machine, machine::MachineType::Cga);
        ASSERT_EQ(o->snaps.size(), 2u);
        EXPECT_EQ(o->snaps[1].path, "b.bin");
        EXPECT_EQ(o->commandTail, "/joy");
    }
}

TEST(CommandLine, ProgramSwitchesPassUntouchedInTheirOrder) {
    host::Options o;
    // The word virtual is used up as the value of --clock, so it does not reach the tail. The case
    // of the switches is kept, and /? goes to the program instead of asking for the host's help.
    ASSERT_FALSE(Parse({"/GM:330", "--clock", "virtual", "/?", "/joy", "/Safe"}, o));
    EXPECT_EQ(o.commandTail, "/GM:330 /? /joy /Safe");
}

TEST(CommandLine, ShortHelpAndVersionAreTheHostsOwn) {
    for (const char* flag : {"-h", "--help"}) {
        host::Options o;
        // A program switch beside the flag must not turn the request for help into an error.
        ASSERT_FALSE(Parse({flag, "/joy"}, o));
        EXPECT_TRUE(o.help) << flag;
    }
    for (const char* flag : {"-V", "--version"}) {
        host::Options o;
        ASSERT_FALSE(Parse({flag}, o));
        EXPECT_TRUE(o.version) << flag;
    }
}

TEST(CommandLine, ErrorsNameTheOptionAndListWhatIsAllowed) {
    // Each row gives the arguments, the option the message must name and a part of the text it
    // must hold. An empty value (--display=) counts as a missing one and gets the same list of
    // words, while an unknown option has no list to show and is pointed to --help.
    const struct {
        std::vector<std::string> args;
        std::string option, allowed;
    } cases[] = {
        {{"--display", "tv"}, "--display", "window, terminal, none"},
        {{"--display="}, "--display", "needs a value: window, terminal, none"},
        {{"--machine=x"}, "--machine", "vga, ega, mcga, cga, pcjr, tandy1000, tandytl, mda"},
        {{"--clock=fast"}, "--clock", "real, virtual"},
        {{"--audio=mp3"}, "--audio", "sdl, wav:PATH, none"},
        {{"--midi=radio"}, "--midi", "alsa:CLIENT:PORT, alsa:NAME, file:PATH, none, list"},
        {{"--cards=sb16"}, "--cards", "adlib, cms:PORT, tandy, mpu401:PORT"},
        {{"--scale=0"}, "--scale", "from 1 to 16"},
        {{"-v"}, "-v", "--help"},
        {{"--frobnicate"}, "--frobnicate", "--help"},
    };
    for (const auto& c : cases) {
        host::Options o;
        const auto error = Parse(c.args, o);
        ASSERT_TRUE(error.has_value()) << c.args[0];
        EXPECT_NE(error->find(c.option), std::string::npos) << *error;
        EXPECT_NE(error->find(c.allowed), std::string::npos) << *error;
    }
}

TEST(CommandLine, TheDefaultConfigFileFollowsXdgConfigHomeThenHome) {
    EXPECT_EQ(host::DefaultConfigPath("/x/conf", "/home/u"), "/x/conf/zubi/zubi.conf");
    EXPECT_EQ(host::DefaultConfigPath(nullptr, "/home/u"), "/home/u/.config/zubi/zubi.conf");
    // A relative XDG_CONFIG_HOME is passed over as if it were unset. With neither variable there
    // is no default file, told by an empty path.
    EXPECT_EQ(host::DefaultConfigPath("conf", "/home/u"), "/home/u/.config/zubi/zubi.conf");
    EXPECT_EQ(host::DefaultConfigPath(nullptr, nullptr), "");
}

TEST(ConfigFile, IsReadUnderTheCommandLine) {
    harness::ScratchDir dir;
    // The last two settings try the syntax: single and double quotes are stripped, a # after the
    // closing quote starts a comment, and the blanks around = may be left out.
    dir.Write("zubi.conf",
              "# kept choices\nmachine = ega\ndisplay = terminal\nswitches = /adlib /joy\nfullscreen = true\n"
              "scale = '4' # in quotes\nvolume=\"50\"\n");
    const std::string config = dir.path() + "/zubi.conf";

    host::Options fromFile;
    ASSERT_FALSE(Parse({}, fromFile, config));
    EXPECT_EQ(fromFile.machine, machine::MachineType::Ega);
    EXPECT_EQ(fromFile.display, host::DisplayKind::Terminal);
    EXPECT_TRUE(fromFile.fullscreen);
    EXPECT_EQ(fromFile.commandTail, "/adlib /joy");
    EXPECT_EQ(fromFile.scale, 4);
    EXPECT_EQ(fromFile.volume, 50);

    host::Options overridden;
    // The switches of the command line replace those of the file as a whole: /adlib /joy and /gm
    // give /gm, not all three.
    ASSERT_FALSE(Parse({"--display=none", "/gm"}, overridden, config));
    EXPECT_EQ(overridden.machine, machine::MachineType::Ega) << "what the command line leaves is the file's";
    EXPECT_EQ(overridden.display, host::DisplayKind::None);
    EXPECT_EQ(overridden.commandTail, "/gm");

    // --config names another file, which then stands alone.
    dir.Write("other.conf", "machine = cga\n");
    host::Options other;
    ASSERT_FALSE(Parse({"--config", dir.path() + "/other.conf"}, other, config));
    EXPECT_EQ(other.machine, machine::MachineType::Cga);
    // The default file says display = terminal, so Auto here proves that it was not read beneath
    // the named one.
    EXPECT_EQ(other.display, host::DisplayKind::Auto);

    host::Options none;
    EXPECT_FALSE(Parse({}, none, dir.path() + "/absent.conf")) << "a missing default file is no error";
}

TEST(ConfigFile, AFileNamedThatCannotBeReadIsAnError) {
    harness::ScratchDir dir;
    // Existing is not enough, the path must lead to a regular file. Reading /dev/zero would never
    // come to an end, so the kind of file has to be settled before its content is read.
    const struct {
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {{"--config=" + dir.path() + "/absent.conf"}, "--config: " + dir.path() + "/absent.conf cannot be read"},
        {{"--config=" + dir.path()}, "--config: " + dir.path() + " is not a regular file"},
        {{"--config=/dev/zero"}, "--config: /dev/zero is not a regular file"},
    };
    for (const auto& c : cases) {
        host::Options o;
        const auto error = Parse(c.args, o);
        ASSERT_TRUE(error.has_value()) << c.args[0];
        EXPECT_NE(error->find(c.expected), std::string::npos) << *error;
    }
}

TEST(ConfigFile, WrittenOptionsReadBackAsGiven) {
    harness::ScratchDir dir;
    host::Options given;
    // The soundfont's name has blanks and a #, which would start a comment if written bare, so the
    // writer must protect it. The conf directory is not there yet either: parsing has to accept
    // that, and WriteConfig has to make it.
    ASSERT_FALSE(Parse({"--write-config", "--machine=tandy1000", "--cards=adlib,cms:240", "--midi=synth:a b #1.sf2",
                        "--fullscreen", "/adlib", "/joy"},
                       given, dir.path() + "/conf/zubi.conf"));
    ASSERT_TRUE(given.writeConfig);
    EXPECT_EQ(given.configPath, dir.path() + "/conf/zubi.conf");
    ASSERT_FALSE(host::WriteConfig(given.configPath, given.configSettings));
    // Kept in the file, the option would make every later run write the file again.
    EXPECT_EQ(dir.Read("conf/zubi.conf").find("write-config"), std::string::npos);

    host::Options read;
    ASSERT_FALSE(Parse({}, read, given.configPath));
    // The message after << is evaluated only when the check fails, so warnings[0] is not touched
    // while the list is empty.
    EXPECT_TRUE(read.warnings.empty()) << read.warnings[0];
    EXPECT_EQ(read.machine, machine::MachineType::Tandy1000);
    // Ports are hexadecimal without a prefix: cms:240 is 0x240, or 576.
    EXPECT_EQ(read.cards.Port(machine::Card::Cms), 0x240);
    EXPECT_FALSE(read.cards.Has(machine::Card::Mpu401));
    EXPECT_EQ(read.midiTarget, "a b #1.sf2");
    EXPECT_TRUE(read.fullscreen);
    EXPECT_EQ(read.commandTail, "/adlib /joy");
    EXPECT_FALSE(read.writeConfig);

    // A config file named with --config may be made by --write-config.
    host::Options named;
    // Without --write-config an absent file named by --config is an error. Here --config comes
    // first, so its file cannot be refused before the rest of the line is known.
    ASSERT_FALSE(Parse({"--config", dir.path() + "/new.conf", "--write-config", "--machine=cga"}, named));
    EXPECT_EQ(named.configPath, dir.path() + "/new.conf");
    ASSERT_FALSE(host::WriteConfig(named.configPath, named.configSettings));
    // The leading line break in the search demands a whole line, and one that is not the first of
    // the file.
    EXPECT_NE(dir.Read("new.conf").find("\nmachine = cga\n"), std::string::npos) << dir.Read("new.conf");
}

TEST(ZubiCommandLine, BadHostOptionsAndOptionFilesEndWith64) {
    harness::ScratchDir dir;
    // These run the real program, for some faults lie not in the words but in what they name: an
    // input script, a soundfont or a config file that cannot be used. All must end alike, with one
    // line on stderr and nothing on stdout.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"-v"},
                                               {"--machine=x"},
                                               {"--input=/no/such"},
                                               {"--config=/no/such"},
                                               {"--display"},
                                               {"--midi=synth:/no/such.sf2", "/gm"},
                                               {"--config=/dev/zero"},
                                               {"--write-config", "--config=/dev/full"},
                                               {"--record=", "--max-ticks=3000"}}) {
        const auto p = harness::RunZubi(args, dir.path());
        EXPECT_EQ(p.exitCode, host::kBadOptionExit) << args[0] << ": " << p.err;
        EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
        EXPECT_EQ(p.out, "") << args[0];
    }
}

// The synthesiser takes the soundfont's own effects only when asked.
TEST(CommandLine, TheSynthesiserTakesTheSoundfontsEffectsOnRequest) {
    struct Case {
        std::string value, target;
        bool effects;
    };
    for (const Case& c : {Case{"synth", "", false}, Case{"synth:/a.sf2", "/a.sf2", false},
                          Case{"synth-effects", "", true}, Case{"synth-effects:/a.sf2", "/a.sf2", true}}) {
        host::Options o;
        // The option is given twice, and the later one must win completely. For plain synth that
        // means the effects switched on by the first are off again.
        ASSERT_FALSE(Parse({"--midi=synth-effects", "--midi=" + c.value}, o)) << c.value;
        EXPECT_EQ(o.midi, host::MidiKind::Synth) << c.value;
        EXPECT_EQ(o.midiTarget, c.target) << c.value;
        EXPECT_EQ(o.midiEffects, c.effects) << c.value;
    }
}

// Without an ALSA sequencer the list of its ports is one line and its own
// exit code; a port that cannot be opened is one line, and the synthesiser
// plays the music instead.
TEST(ZubiCommandLine, MidiPortsThatCannotBeHadAreOneLine) {
    harness::ScratchDir dir;
    // The listing can only fail where the sequencer device is absent, so this part is passed over
    // on other machines. The run below names a port that does not exist and works on both.
    if (::access("/dev/snd/seq", F_OK) != 0) {
        const auto p = harness::RunZubi({"--midi=list"}, dir.path());
        EXPECT_EQ(p.exitCode, host::kNoSequencerExit) << p.err;
        EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
        EXPECT_EQ(p.out, "");
    }
    dir.CopyGameData();
    dir.Write("keys.txt", "100 Enter\n");
    const auto p = harness::RunZubi(
        {"--midi=alsa:no-such-port", "--audio=wav:out.wav", "--input=keys.txt", "--max-ticks=1500", "/gm"}, dir.path());
    EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
    EXPECT_NE(p.err.find("no-such-port cannot be opened"), std::string::npos) << p.err;
    EXPECT_NE(p.err.find("the synthesiser plays the MIDI"), std::string::npos) << p.err;
    const std::string wav = dir.Read("out.wav");
    int peak = 0;
    // Samples start after the 44 bytes of a plain WAV header, two bytes each, low byte first. The
    // bytes go through uint8_t so that a high bit is not spread over the other half: 0x18 0xFC
    // joins to 0xFC18, which as int16_t is -1000 and counts as 1000. A file with no samples leaves
    // the peak at 0 and fails the check.
    for (size_t i = 44; i + 1 < wav.size(); i += 2)
        peak = std::max(peak, std::abs(static_cast<int>(static_cast<int16_t>(static_cast<uint8_t>(wav[i]) |
                                                                             static_cast<uint8_t>(wav[i + 1]) << 8))));
    EXPECT_GT(peak, 1000) << "the theme sounds";
}

TEST(ZubiCommandLine, TheDefaultConfigFileKeepsTheChoicesAndSaysWhereItWasWritten) {
    harness::ScratchDir dir;
    dir.CopyGameData();
    dir.Write("keys.txt", "100 Esc\n");
    // RunZubi runs with XDG_CONFIG_HOME set to the directory.
    const auto written = harness::RunZubi({"--write-config", "--input=keys.txt", "/auto"}, dir.path());
    EXPECT_EQ(written.exitCode, 0) << written.err;
    EXPECT_NE(written.out.find(dir.path() + "/zubi/zubi.conf"), std::string::npos) << written.out;
    EXPECT_NE(dir.Read("zubi/zubi.conf").find("switches = /auto"), std::string::npos);
    EXPECT_EQ(dir.Read("zubi/zubi.conf").find("input"), std::string::npos) << "a script is of one run";
    // The script is given again because it is not kept, while /auto can now come only from the
    // file.
    const auto p = harness::RunZubi({"--input=keys.txt"}, dir.path());
    EXPECT_EQ(p.exitCode, 0) << p.err;
    EXPECT_NE(p.out.find("None/AutoDetect"), std::string::npos) << "the kept switch is given to the program";
}

TEST(ZubiCommandLine, HelpAndVersionDoNotStartTheGame) {
    harness::ScratchDir dir;
    const auto help = harness::RunZubi({"-h"}, dir.path());
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--display"), std::string::npos);
    const auto version = harness::RunZubi({"-V"}, dir.path());
    EXPECT_EQ(version.exitCode, 0);
    // rfind with position 0 looks at the start alone, so this asks whether the output begins with
    // the word.
    EXPECT_EQ(version.out.rfind("zubi ", 0), 0u) << version.out;
}

// Every NAME of "--NAME" in the text.
std::set<std::string> LongOptions(const std::string& text) {
    std::set<std::string> names;
    auto isName = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; };
    for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
        size_t end = at + 2;
        // A name must begin with a lower-case letter, which leaves out rules such as ----- and a
        // "--" at the very end of the text.
        if (end >= text.size() || text[end] < 'a' || text[end] > 'z') continue;
        while (end < text.size() && isName(text[end])) ++end;
        names.insert(text.substr(at + 2, end - at - 2));
        // The loop steps on by 2, so the next search starts right at the end of this name and not
        // inside it.
        at = end - 2;
    }
    return names;
}

// The search goes on behind the inserted text, so a replacement that contains the sought text is
// not replaced again. The sought text must not be empty: it would match everywhere and the loop
// would not end.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST(Documentation, TheManualPageAndTheReadmeNameEveryOptionOfHelpAndNoOther) {
    const std::set<std::string> help = LongOptions(host::HostHelp());
    std::set<std::string> table;
    // The table's names carry their dashes and LongOptions gives them without, so two characters
    // are cut before comparing.
    for (const std::string& name : host::HostOptionNames()) table.insert(name.substr(2));
    EXPECT_EQ(help, table);
    std::string manual = harness::ReadFile(ZUBI_SOURCE_DIR "/doc/zubi.6.in");
    // groff writes a hyphen as \- and lets \fB ... \fR mark a name.
    manual = Replaced(manual, "\\-", "-");
    // With the hyphens already turned, \fB--midi\fR becomes --midi here. Had they stayed as \-,
    // LongOptions would find no "--" in them.
    for (const char* font : {"\\fB", "\\fI", "\\fR", "\\fP"}) manual = Replaced(manual, font, "");
    EXPECT_EQ(LongOptions(manual), help);
    // The README's section of them (the rest speaks of the build's own tools).
    const std::string readme = harness::ReadFile(ZUBI_SOURCE_DIR "/README.md");
    // The section runs to the next heading of the same level; a ### heading does not end it, as a
    // blank must follow the second #. If it is the last section, to is npos and substr takes the
    // rest.
    const size_t from = readme.find("## Host options"), to = readme.find("\n## ", from + 1);
    ASSERT_NE(from, std::string::npos);
    EXPECT_EQ(LongOptions(readme.substr(from, to - from)), help);
}

TEST(Documentation, TheManualPageAndTheReadmeNameTheSoundCardsOfTheMachine) {
    std::string manual = harness::ReadFile(ZUBI_SOURCE_DIR "/doc/zubi.6.in");
    for (const char* font : {"\\fB", "\\fI", "\\fR", "\\fP"}) manual = Replaced(manual, font, "");
    // The manual may break a list of cards across lines, so its line breaks become blanks before
    // the search. The README keeps its own, so there each list must stand on one line.
    manual = Replaced(manual, "\n", " ");
    const std::string readme = Replaced(harness::ReadFile(ZUBI_SOURCE_DIR "/README.md"), "`", "");
    for (const std::string& text : {manual, readme}) {
        EXPECT_NE(text.find(host::SoundCardWords()), std::string::npos) << host::SoundCardWords();
        EXPECT_NE(text.find(host::DefaultSoundCards()), std::string::npos) << host::DefaultSoundCards();
    }
}

}  // namespace
