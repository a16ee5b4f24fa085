// SPDX-License-Identifier: MIT
// The host options and the program's command tail built from argv.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/run/input.h"
#include "host/run/options.h"

namespace {

// Turns lists of words into an argv and checks what the option parser makes of them: the fields it
// fills in, the exact error texts, and the words it leaves for the program's command tail. Parse
// puts a program name in front, since argument 0 is no option, and hands out pointers into its own
// copy of the strings, which lives until the call returns. An empty result means success and a
// string is the error, so ASSERT_FALSE on it asserts that parsing worked. The last tests do the
// same for input scripts, whose parser reports errors in the same way.
std::optional<std::string> Parse(std::vector<std::string> args, host::Options& o) {
    args.insert(args.begin(), "zubi");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return host::ParseOptions(static_cast<int>(argv.size()), argv.data(), o);
}

TEST(HostOptions, EveryOptionTakesItsValue) {
    host::Options o;
    ASSERT_FALSE(
        Parse({"--display=terminal", "--machine=tandytl", "--cards=adlib,cms:240,mpu401:0x300", "--midi=file:m.mid",
               "--audio=wav:a.wav", "--clock=virtual", "--input=in.txt", "--record=rec.txt", "--snap=10:a.png",
               "--snap=20:b.bin", "--trace=t.txt", "--max-ticks=500", "--scale=3", "--fullscreen", "--opl=fast"},
              o));
    EXPECT_EQ(o.display, host::DisplayKind::Terminal);
    EXPECT_EQ(o.machine, machine::MachineType::TandyTl);
    EXPECT_TRUE(o.cards.Has(machine::Card::Adlib));
    EXPECT_FALSE(o.cards.Has(machine::Card::Tandy));
    // Ports are hexadecimal with or without the prefix: "cms:240" gives 0x240, just as
    // "mpu401:0x300" gives 0x300.
    EXPECT_EQ(o.cards.Port(machine::Card::Cms), 0x240);
    EXPECT_EQ(o.cards.Port(machine::Card::Mpu401), 0x300);
    EXPECT_EQ(o.midi, host::MidiKind::File);
    EXPECT_EQ(o.midiTarget, "m.mid");
    EXPECT_EQ(o.audio, host::AudioKind::Wav);
    EXPECT_EQ(o.wavPath, "a.wav");
    EXPECT_EQ(o.clock, machine::ClockMode::Virtual);
    // A repeated --snap adds an entry instead of replacing the last one, and the entries keep the
    // order of the command line.
    ASSERT_EQ(o.snaps.size(), 2u);
    EXPECT_EQ(o.snaps[1].tick, 20u);
    EXPECT_EQ(o.snaps[1].path, "b.bin");
    EXPECT_EQ(o.maxTicks, 500u);
    EXPECT_EQ(o.scale, 3);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_EQ(o.opl, machine::OplEmulator::Fast);
}

TEST(HostOptions, EachCardOfTheMachinesTableIsNamedByItsWord) {
    // Alone, and with a port, each card is the only one in the machine; the
    // defaults hold them all, and --cards=none none.
    host::Options all;
    ASSERT_FALSE(Parse({"--cards=" + host::DefaultSoundCards()}, all));
    for (const machine::CardRow& row : machine::kCards) {
        // Naming the default cards in text must give the same ports as a default-built SoundCards,
        // so the two forms of the defaults cannot drift apart.
        EXPECT_EQ(all.cards.Port(row.card), host::SoundCards().Port(row.card)) << row.word;
        host::Options o;
        // A card that takes a port is given 2a0, which differs from leaving the port out; for a
        // card without one, Port must read 0.
        const std::string word = std::string(row.word) + (row.takesPort ? ":2a0" : "");
        ASSERT_FALSE(Parse({"--cards=" + word}, o)) << word;
        for (const machine::CardRow& other : machine::kCards)
            EXPECT_EQ(o.cards.Has(other.card), other.card == row.card) << word << " " << other.word;
        EXPECT_EQ(o.cards.Port(row.card), row.takesPort ? 0x2A0 : 0) << word;
        // The opposite form is refused both ways: a card that takes a port may not be named
        // without one, and a card that takes none may not be given one.
        EXPECT_TRUE(Parse({"--cards=" + std::string(row.word) + (row.takesPort ? "" : ":2a0")}, o).has_value())
            << row.word;
    }
    host::Options none;
    ASSERT_FALSE(Parse({"--cards=none"}, none));
    for (const machine::CardRow& row : machine::kCards) EXPECT_FALSE(none.cards.Has(row.card)) << row.word;
}

TEST(HostOptions, BadValuesAreRefusedWithTheirName) {
    for (const char* bad : {"--display=tv", "--machine=amiga", "--cards=sb16", "--cards=cms:xyz", "--midi=radio",
                            "--audio=mp3:x", "--clock=fast", "--snap=10", "--snap=x:a.png", "--snap=5:a.jpg",
                            "--max-ticks=-1", "--opl=nuked", "--opl=", "--scale=0", "--scale=99", "--frobnicate"}) {
        host::Options o;
        const auto error = Parse({bad}, o);
        ASSERT_TRUE(error.has_value()) << bad;
        // The option's name is what stands before '='. For "--frobnicate" find returns npos, so
        // substr keeps the whole word.
        const std::string key = std::string(bad).substr(0, std::string(bad).find('='));
        EXPECT_NE(error->find(key), std::string::npos) << *error;
    }
}

// The whole text is compared, so a change of wording in the parser has to be made here too. Quoted
// input is cut to 40 characters followed by its full length: "--" and 38 b's make the 40, out of
// 100002 bytes. Control bytes are written out as \x1B, so a bad value cannot send escape sequences
// to the user's terminal.
TEST(HostOptions, ErrorsAreOneLineInTheProgramsWords) {
    const std::string machines = "vga, ega, mcga, cga, pcjr, tandy1000, tandytl, mda";
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus' (zubi --help lists them)"},
        {{"-x", "--display=none"}, "unknown option '-x' (zubi --help lists them)"},
        {{"--machine", "--display=none"}, "--machine needs a value: " + machines},
        {{"--machine=", "--display=none"}, "--machine needs a value: " + machines},
        {{"--machine"}, "--machine needs a value: " + machines},
        {{"--max-ticks", "-1"}, "--max-ticks needs a value: a tick number (0 or more, in decimal)"},
        {{"--input"}, "--input needs a value: a file name"},
        {{"--write-config="}, "--write-config needs a value: a file name (or none, for the config file)"},
        {{"--fullscreen=yes"}, "--fullscreen: 'yes' is not true or false"},
        {{"--machine=" + std::string(100000, 'a')},
         "--machine: '" + std::string(40, 'a') + "... (100000 bytes)' is not one of " + machines},
        {{"--" + std::string(100000, 'b')},
         "unknown option '--" + std::string(38, 'b') + "... (100002 bytes)' (zubi --help lists them)"},
        {{"--record=" + std::string(100000, 'r')},
         "--record: '" + std::string(40, 'r') + "... (100000 bytes)' is no file name: longer than 4095 bytes"},
        {{"--machine=\x1b[2J"}, "--machine: '\\x1B[2J' is not one of " + machines},
    };
    for (const auto& c : cases) {
        host::Options o;
        EXPECT_EQ(Parse(c.args, o), c.error) << c.args[0];
    }
}

TEST(HostOptions, AMissingOrEmptyValueNeverTakesTheNextOption) {
    // Going through the parser's own list of names brings a newly added option under this rule
    // without a change here. A new flag, however, has to be added to the condition below, or its
    // bare form will be expected to fail.
    for (const std::string& name : host::HostOptionNames()) {
        if (name == "--help" || name == "--version") continue;
        for (const std::vector<std::string>& args :
             std::vector<std::vector<std::string>>{{name + "=", "--max-ticks=3000"}, {name, "--max-ticks=3000"}}) {
            // Two forms are tried for each name: "name=" with nothing after it, and the bare name
            // followed by another option. A flag accepts the bare form, but its "name=" form falls
            // through to the error checks below like the rest.
            host::Options o;
            const auto error = Parse(args, o);
            if (name == "--fullscreen" || name == "--grow-terminal" || name == "--verbose" ||
                name == "--write-config" || name == "--replay-anyway") {
                // Flags take no next word: the safety stop stays.
                if (args[0] == name) {
                    EXPECT_FALSE(error.has_value()) << name << ": " << *error;
                    EXPECT_EQ(o.maxTicks, 3000u) << name;
                    continue;
                }
            }
            ASSERT_TRUE(error.has_value()) << args[0];
            // Calling rfind with position 0 can only match at the start, so this tests that the
            // message begins with the option's name.
            EXPECT_EQ(error->rfind(name + " needs a value: ", 0), 0u) << *error;
        }
    }
    host::Options apart;
    // A value may also stand in the next word, provided that word does not look like an option.
    ASSERT_FALSE(Parse({"--display", "none", "--record", "r.txt", "--max-ticks", "30"}, apart));
    EXPECT_EQ(apart.display, host::DisplayKind::None);
    EXPECT_EQ(apart.recordScript, "r.txt");
    EXPECT_EQ(apart.maxTicks, 30u);
}

TEST(HostOptions, OtherArgumentsFormTheCommandTailCutTo127Characters) {
    host::Options o;
    ASSERT_FALSE(Parse({"/joy", "--clock=virtual", "/CMS:240", "x"}, o));
    // Options are taken out wherever they stand; the remaining words keep their order and case and
    // are joined by single spaces.
    EXPECT_EQ(o.commandTail, "/joy /CMS:240 x");
    host::Options longer;
    ASSERT_FALSE(Parse({std::string(100, 'a'), std::string(100, 'b')}, longer));
    EXPECT_EQ(longer.commandTail.size(), 127u);
    // 100 a's, one space and 26 b's make 127, so the cut falls inside the second word instead of
    // dropping it whole.
    EXPECT_EQ(longer.commandTail, std::string(100, 'a') + " " + std::string(26, 'b'));
}

TEST(InputScripts, EventsReadBackFromTheirOwnText) {
    std::vector<host::ScriptLine> lines;
    ASSERT_FALSE(
        host::ParseScript("# a comment\n0 Enter\n5 a\n5 /\n7 joy -1000 1000 3\n9 joy none\n"
                          "12 Ctrl-Break\n20 F10 # trailing comment\n",
                          lines));
    // The full-line comment yields no entry and two events may share tick 5, so index 3 is the
    // first joy line and index 6 is F10, its trailing comment removed.
    ASSERT_EQ(lines.size(), 7u);
    for (const auto& l : lines) EXPECT_EQ(host::ParseEvent(host::EventText(l.event))->kind, l.event.kind);
    EXPECT_EQ(lines[1].event.key.ch, 'a');
    EXPECT_EQ(lines[3].event.x, -1000);
    EXPECT_EQ(lines[3].event.buttons, 3);
    EXPECT_EQ(lines[6].event.key.scan, 0x44);
}

TEST(InputScripts, ErrorsNameTheLine) {
    // In turn: a tick that is no number, a missing event, an unknown key, a joystick value beyond
    // the accepted 1000, a missing button field, and a tick that goes back from 9 to 3.
    for (const char* bad : {"x Enter\n", "5\n", "5 Banana\n", "1 joy 2000 0 0\n", "1 joy 0 0\n", "9 a\n3 b\n"}) {
        std::vector<host::ScriptLine> lines;
        const auto error = host::ParseScript(bad, lines);
        ASSERT_TRUE(error.has_value()) << bad;
        EXPECT_EQ(error->rfind("line ", 0), 0u) << *error;
    }
}

}  // namespace
