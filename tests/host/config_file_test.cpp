// SPDX-License-Identifier: MIT
// The config file never locks the player out: a bad line is told with its
// file, line and what it allows, and the run goes on without it; a file
// that is no regular file of a bounded size is not read.  --write-config
// changes the settings of every run in place, keeps every other line and
// replaces the file whole or not at all.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "host/output/output_file.h"
#include "host/run/options.h"

namespace {

namespace fs = std::filesystem;

// Feeds argument lists and scratch config files to host::ParseOptions, host::MergeConfig and
// host::WriteConfig, and runs the built program where exit codes and standard error matter. Parse
// puts a program name in front of the arguments and passes the path of the default config file. A
// result without a value means the options were accepted; complaints about single config lines are
// then in o.warnings. The argv pointers point into args, so the name is inserted before the first
// pointer is taken. Each test makes its own ScratchDir, so no config file passes from one test to
// another.
std::optional<std::string> Parse(std::vector<std::string> args, host::Options& o, const std::string& config) {
    args.insert(args.begin(), "zubi");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return host::ParseOptions(static_cast<int>(argv.size()), argv.data(), o, config);
}

// Counts line breaks, so text after the last break is not counted: "a\nb" gives 1.
size_t Lines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST(ConfigFile, EachBadLineIsToldWithItsFileLineAndWhatIsAllowedAndTheRestIsRead) {
    const std::string machines = "vga, ega, mcga, cga, pcjr, tandy1000, tandytl, mda";
    // `told` is only the start of the message after the file and line. The list of names is cut
    // off after its first few, so names further on may change without breaking these cases.
    const struct {
        std::string line, told;
    } cases[] = {
        {"colour = green", "unknown name 'colour' (the names: display, machine, cards"},
        {"[video]", "'[video]' is no NAME = VALUE line (the names: display, machine"},
        {"machine", "machine needs a value: " + machines},
        {"machine =", "machine needs a value: " + machines},
        {"machine = foo", "machine: 'foo' is not one of " + machines},
        {"volume = 101", "volume: '101' is not a whole number from 0 to 100"},
        {"fullscreen = maybe", "fullscreen: 'maybe' is not true or false"},
        {"max-ticks = 5", "max-ticks is an option of one run"},
        {"record = r.txt", "record is an option of one run"},
        {"machine = " + std::string(100000, 'x'), "machine: '" + std::string(40, 'x') + "... (100000 bytes)' is not"},
    };
    harness::ScratchDir dir;
    for (const auto& c : cases) {
        // A byte-order mark is no part of the first name.
        dir.Write("zubi.conf",
                  "\xEF\xBB\xBF"
                  "scale = 3\n# a comment\n" +
                      c.line + "\ndisplay = none # mine\n");
        // Fresh for each case, so that no warning or setting of the case before counts for this
        // one.
        host::Options o;
        ASSERT_FALSE(Parse({}, o, dir.path() + "/zubi.conf")) << c.line;
        ASSERT_EQ(o.warnings.size(), 1u) << c.line;
        // rfind with position 0 can match only at the start, so this is a "starts with" test.
        EXPECT_EQ(o.warnings[0].rfind(dir.path() + "/zubi.conf:3: " + c.told, 0), 0u) << o.warnings[0];
        // The 100000-byte value is quoted by its first 40 bytes and its length. Quoted whole, it
        // would flood the terminal.
        EXPECT_LT(o.warnings[0].size(), 300u);
        EXPECT_EQ(o.scale, 3) << "the lines around it are read";
        EXPECT_EQ(o.display, host::DisplayKind::None);
        // What the bad lines tried to set keeps its default. That holds for max-ticks = 5 too,
        // where the number is fine but the name has no place in a config file.
        EXPECT_EQ(o.machine, machine::MachineType::Vga);
        EXPECT_EQ(o.volume, 100);
        EXPECT_FALSE(o.maxTicks.has_value());
        EXPECT_EQ(o.recordScript, "");
    }
}

TEST(ConfigFile, AFileOfBadLinesIsToldInAScreenful) {
    harness::ScratchDir dir;
    std::string text;
    for (int i = 0; i < 25; ++i) text += "bogus\n";
    dir.Write("zubi.conf", text + "scale = 2\n");
    host::Options o;
    ASSERT_FALSE(Parse({}, o, dir.path() + "/zubi.conf"));
    ASSERT_EQ(o.warnings.size(), 21u);
    EXPECT_EQ(o.warnings[19].rfind(dir.path() + "/zubi.conf:20: 'bogus'", 0), 0u) << o.warnings[19];
    EXPECT_EQ(o.warnings[20], dir.path() + "/zubi.conf: 5 more bad lines are ignored");
    EXPECT_EQ(o.scale, 2);
}

TEST(ConfigFile, OnlyARegularFileOfAtMostOneMebibyteIsRead) {
    harness::ScratchDir dir;
    // Nobody writes to this FIFO. A plain blocking open for reading would wait for a writer and
    // hang the test.
    ASSERT_EQ(::mkfifo((dir.path() + "/fifo").c_str(), 0600), 0);
    // A device without end, reached through a link: reading until end of file would never finish.
    fs::create_symlink("/dev/zero", dir.path() + "/zero");
    fs::create_directory(dir.path() + "/dir");
    // The first line's 10 bytes put the file just that much over the limit. Since scale stays 0
    // below, the start of a file that is too large is not used either.
    dir.Write("large", "scale = 3\n" + std::string(host::kMaxConfigBytes, '#'));
    for (const char* name : {"fifo", "zero", "dir", "large"}) {
        const std::string path = dir.path() + "/" + name;
        // The default config file: a warning, and the run goes on.
        host::Options o;
        ASSERT_FALSE(Parse({"--machine=ega"}, o, path)) << name;
        ASSERT_EQ(o.warnings.size(), 1u) << name;
        EXPECT_EQ(o.warnings[0].rfind("the config file " + path + " is ", 0), 0u) << o.warnings[0];
        EXPECT_NE(o.warnings[0].find("the run goes on without it"), std::string::npos) << o.warnings[0];
        EXPECT_EQ(o.scale, 0);
        EXPECT_EQ(o.machine, machine::MachineType::Ega);
        // A config file named on the command line: an error.
        host::Options named;
        // The same refusal now comes back as the error and not as a warning, because this file was
        // asked for by name.
        const auto error = Parse({"--config=" + path}, named, "");
        ASSERT_TRUE(error.has_value()) << name;
        EXPECT_EQ(error->rfind("--config: " + path + " is ", 0), 0u) << *error;
    }
}

TEST(ConfigFile, ABadFileLocksNoOneOut) {
    harness::ScratchDir dir;
    dir.CopyGameData();
    dir.Write("keys.txt", "100 Esc\n");
    // RunZubi's default config file is the directory's zubi/zubi.conf.
    fs::create_directory(dir.path() + "/zubi");
    const std::string file = "# mine\nmachine = foo\n[video]\nmachine\ncolour = green\nswitches = /auto\n";
    dir.Write("zubi/zubi.conf", file);
    const std::string conf = dir.path() + "/zubi/zubi.conf";

    // Help and version leave standard error empty even with this file in place.
    const auto help = harness::RunZubi({"--help"}, dir.path());
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, "");
    const auto version = harness::RunZubi({"--version"}, dir.path());
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.err, "");

    const auto run = harness::RunZubi({"--input=keys.txt"}, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("None/AutoDetect"), std::string::npos) << "the good lines are kept";
    EXPECT_EQ(Lines(run.err), 4u) << run.err;
    for (const std::string line :
         {":2: machine: 'foo'", ":3: '[video]'", ":4: machine needs a value", ":5: unknown name"})
        EXPECT_NE(run.err.find("zubi: " + conf + line), std::string::npos) << line << "\n" << run.err;

    const auto written = harness::RunZubi({"--write-config", "--machine=ega"}, dir.path());
    EXPECT_EQ(written.exitCode, 0) << written.err;
    // (RunZubi gives --display=none.)
    EXPECT_EQ(dir.Read("zubi/zubi.conf"),
              "# mine\nmachine = foo\n[video]\nmachine = ega\ncolour = green\nswitches = /auto\ndisplay = none\n");
}

TEST(WriteConfig, KeepsEveryOtherLineAndChangesTheSettingsInPlace) {
    const std::vector<std::pair<std::string, std::string>> settings = {
        {"machine", "ega"}, {"scale", "4"}, {"switches", "/adlib /joy"}, {"midi", "synth: my #1.sf2"}};
    // Each value reads back as it was given.
    harness::ScratchDir dir;
    // Quotes that belong to the value and a '#' after a space, which would otherwise start a
    // comment, must survive writing and reading.
    const std::vector<std::pair<std::string, std::string>> awkward = {
        {"midi", "file:'x'"}, {"audio", "wav:\"a b\""}, {"switches", "/a #b"}};
    // One merge starts from nothing and the other from existing text, so values written both ways
    // are read back. The "x" line is merely a bad line on the way.
    dir.Write("zubi.conf", host::MergeConfig("", {awkward[0]}) + host::MergeConfig("x\n", {awkward[1], awkward[2]}));
    host::Options read;
    ASSERT_FALSE(Parse({}, read, dir.path() + "/zubi.conf"));
    EXPECT_EQ(read.midiTarget, "'x'");
    EXPECT_EQ(read.wavPath, "\"a b\"");
    EXPECT_EQ(read.commandTail, "/a #b");
    // The second case also shows that a changed line loses its comment but keeps its CRLF ending,
    // and that a last line without a break gets one before anything is added. In the third, the
    // byte-order mark stays in front and does not hide the name behind it. Names without a line
    // are added in the order of `settings`.
    const struct {
        std::string old, expected;
    } cases[] = {
        {"",
         "# zubi's settings: NAME = VALUE with the long options' names; the command line wins.\n"
         "machine = ega\nscale = 4\nswitches = /adlib /joy\nmidi = \"synth: my #1.sf2\"\n"},
        // The last line of a name wins when read: it is the one changed.
        {"# mine\nmachine = cga\n\n[x]\nbogus\nmachine = foo # bad\r\nscale=2",
         "# mine\nmachine = cga\n\n[x]\nbogus\nmachine = ega\r\nscale = 4\nswitches = /adlib /joy\n"
         "midi = \"synth: my #1.sf2\"\n"},
        {"\xEF\xBB\xBF"
         "switches = /gm\n",
         "\xEF\xBB\xBF"
         "switches = /adlib /joy\nmachine = ega\nscale = 4\n"
         "midi = \"synth: my #1.sf2\"\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(host::MergeConfig(c.old, settings), c.expected) << c.old;
}

TEST(WriteConfig, OnlyTheSettingsOfEveryRunAreWrittenAndTheRestIsSaid) {
    harness::ScratchDir dir;
    host::Options o;
    ASSERT_FALSE(
        Parse({"--write-config", "--record=r.txt", "--max-ticks=5", "--game-dir=rel", "--clock=virtual", "--verbose",
               "--volume=50", "--snap=5:a.png", "--input=i.txt", "--trace=t.txt", "--fullscreen", "--unfocused=run"},
              o, dir.path() + "/zubi.conf"));
    // In command-line order; the bare --fullscreen is written as "true". These three and the eight
    // names in oneRun account for all eleven options after --write-config.
    const std::vector<std::pair<std::string, std::string>> every = {
        {"volume", "50"}, {"fullscreen", "true"}, {"unfocused", "run"}};
    EXPECT_EQ(o.configSettings, every);
    const std::vector<std::string> oneRun = {"--record",  "--max-ticks", "--game-dir", "--clock",
                                             "--verbose", "--snap",      "--input",    "--trace"};
    EXPECT_EQ(o.leftOut, oneRun);

    // A setting is one line of the file: the first value, written as it is, would read back as a
    // midi line and a machine line of its own. A lone carriage return is refused too.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--write-config", "--midi=file:a\nmachine = cga"}, {"--write-config", "/a\rb"}}) {
        host::Options broken;
        const auto error = Parse(args, broken, dir.path() + "/zubi.conf");
        ASSERT_TRUE(error.has_value()) << args[1];
        EXPECT_NE(error->find("a line break cannot be kept in a config file"), std::string::npos) << *error;
    }

    // The file read and the file written may differ: configPath ends up as the one to write.
    host::Options toFile;
    dir.Write("read.conf", "scale = 2\n");
    ASSERT_FALSE(Parse(
        {"--write-config=" + dir.path() + "/other.conf", "--config=" + dir.path() + "/read.conf", "--machine=cga"},
        toFile, dir.path() + "/zubi.conf"));
    EXPECT_EQ(toFile.configPath, dir.path() + "/other.conf");
    EXPECT_TRUE(toFile.writeConfig);
}

TEST(WriteConfig, ReplacesTheTargetOfALinkWholeOrNotAtAll) {
    harness::ScratchDir dir;
    fs::create_directory(dir.path() + "/shared");
    dir.Write("shared/zubi.conf", "# kept\nmachine = cga\n");
    ::chmod((dir.path() + "/shared/zubi.conf").c_str(), 0640);
    // The link's target is relative, so it has to be resolved from the link's directory and not
    // from the current one.
    fs::create_symlink("shared/zubi.conf", dir.path() + "/link.conf");
    const std::string link = dir.path() + "/link.conf";
    ASSERT_FALSE(host::WriteConfig(link, {{"machine", "ega"}}));
    // Renaming a new file onto the link's own path would put a regular file in the link's place
    // and leave the shared file unchanged.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(dir.Read("shared/zubi.conf"), "# kept\nmachine = ega\n");
    // The replacement has to take over the old file's mode, not the one a new file happens to get.
    EXPECT_EQ(fs::status(link).permissions() & fs::perms::all, fs::perms(0640));

    // A write that fails (here the file size limit, as a full disk would)
    // leaves the old file whole and no temporary file beside it.
    const std::string before = dir.Read("shared/zubi.conf");
    // More than the 4096 bytes allowed below, so the new text cannot be written in full.
    std::string many(10000, 'x');
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that
    // WriteConfig can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered: a process without privileges could not raise the hard limit
    // again.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto error = host::WriteConfig(link, {{"midi", "synth:" + many}});
    ::setrlimit(RLIMIT_FSIZE, &old);
    // Limit and signal handling are restored before the next ASSERT, which leaves the function
    // when it fails and would pass them on to later tests.
    std::signal(SIGXFSZ, previous);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->rfind("cannot write the config file " + dir.path() + "/shared/zubi.conf: ", 0), 0u) << *error;
    EXPECT_EQ(dir.Read("shared/zubi.conf"), before);
    // One entry, the config file itself: the temporary file is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() + "/shared"), fs::directory_iterator()), 1);

    // What is no regular file is not written to.
    const auto device = host::WriteConfig("/dev/full", {{"volume", "50"}});
    ASSERT_TRUE(device.has_value());
    EXPECT_EQ(*device, "the config file /dev/full is not a regular file");
}

// Runs zubi with standard output on /dev/full; answers the exit code and
// standard error.
std::pair<int, std::string> RunToAFullDisk(const std::string& arg, const std::string& dir) {
    const std::string err = dir + "/err";
    // std::system returns a wait status, so the exit code has to be taken out of it; -1 marks a
    // shell that did not exit normally.
    const int status = std::system((std::string(ZUBI_BINARY) + " " + arg + " >/dev/full 2>" + err).c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, harness::ReadFile(err)};
}

TEST(ZubiCommandLine, HelpVersionAndCompletionThatCannotBeWrittenEndWith74) {
    harness::ScratchDir dir;
    for (const char* arg : {"--help", "--version", "--completion=bash"}) {
        // Writes to /dev/full fail with "no space left". With buffered output that may show only
        // at the flush, so a program that ignored the flush's result would end with 0.
        const auto [code, err] = RunToAFullDisk(arg, dir.path());
        EXPECT_EQ(code, host::kOutputFailedExit) << arg;
        EXPECT_EQ(Lines(err), 1u) << err;
        EXPECT_EQ(err.rfind("zubi: cannot write the ", 0), 0u) << err;
    }
}

}  // namespace
