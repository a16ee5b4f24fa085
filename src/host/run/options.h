// SPDX-License-Identifier: MIT
// The host options of zubi (those beginning with "-") and the program's
// command tail (every other argument), from the command line over the
// config file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/run/bindings.h"
#include "machine/machine.h"
#include "machine/pc.h"

namespace host {

enum class DisplayKind { Auto, Window, Terminal, None };
enum class AudioKind { Auto, Sdl, Wav, None };
enum class MidiKind { Synth, Alsa, File, None };
// How the window fits the picture: 4:3 as large as it goes, or whole screen
// pixels for each of the picture's.
enum class Scaling { Aspect, Integer };
// The terminal's cells: see term::Screen.
enum class TerminalCells { Auto, Half, Sextant };

using machine::SoundCards;

struct Snap {
    uint64_t tick;
    std::string path;  // .png as displayed, .bin the 16,000 bytes of the text page
};

struct Options {
    DisplayKind display = DisplayKind::Auto;
    machine::MachineType machine = machine::MachineType::Vga;
    SoundCards cards;
    machine::OplEmulator opl = machine::OplEmulator::Accurate;
    MidiKind midi = MidiKind::Synth;
    std::string midiTarget;    // soundfont, ALSA client:port, or file path
    bool midiEffects = false;  // the synthesiser with the soundfont's own effects
    AudioKind audio = AudioKind::Auto;
    std::string wavPath;
    machine::ClockMode clock = machine::ClockMode::Real;
    std::string inputScript;
    std::string recordScript;
    std::string replayPath;     // --replay: a replay file, or best, 2 .. 5 for a kept one
    std::string verifyPath;     // --verify: a replay file to check
    bool replayAnyway = false;  // --replay-anyway: play a replay made with other data files
    std::vector<Snap> snaps;
    std::string tracePath;
    std::optional<uint64_t> maxTicks;
    int volume = 100;  // of the sound, 0 to 100: 100 is the level every device is matched to
    int scale = 0;     // 0: fit the screen
    Scaling scaling = Scaling::Aspect;
    TerminalCells terminalCells = TerminalCells::Auto;
    bool fullscreen = false;
    bool growTerminal = false;   // ask the terminal for the whole picture's size
    std::string gameDir;         // --game-dir: the player's game directory
    std::string dataDir;         // the installed data under it (set at the start, not an option)
    bool verbose = false;        // the libraries' own messages on standard error
    bool listMidiPorts = false;  // --midi=list
    bool pauseUnfocused = true;  // the window pauses the game while it has lost the focus
    Bindings bindings;           // --bind: the player's own keys and buttons
    bool help = false;
    bool version = false;
    bool writeConfig = false;
    std::string configPath;  // the config file read, or with --write-config the one to write
    // With --write-config: the settings given that hold for every run, as
    // NAME and VALUE of the config file, and the options of one run left out.
    std::vector<std::pair<std::string, std::string>> configSettings;
    std::vector<std::string> leftOut;
    // One line for each bad line of the config file, or for a default
    // config file that cannot be read: the run goes on without it.
    std::vector<std::string> warnings;
    std::string completion;   // the shell whose completion script to write
    std::string commandTail;  // the program's switches joined by single blanks
};

// --midi=list without an ALSA sequencer ends the run with this exit code.
inline constexpr int kNoSequencerExit = 69;
// Bad host options, and a config file named with --config that cannot be
// read, end the run with this exit code.
inline constexpr int kBadOptionExit = 64;
// A config file is read only when it is a regular file of at most this size.
inline constexpr uint64_t kMaxConfigBytes = 1 << 20;

// Parses argv over the config file: `--config=FILE`, else `defaultConfig`
// when it exists (a missing default file is no error).  The command line
// wins over the file.  A bad line of the file, or a default file that
// cannot be read, is a warning and leaves that setting as it was.  With
// --help, --version or --completion no config file is read.  Answers an
// error message naming the option and what it allows, or nothing.
std::optional<std::string> ParseOptions(int argc, char** argv, Options& out, const std::string& defaultConfig = {});
// The text of --help, from one table of the host options and the program's
// switches.
std::string HostHelp();
// What the shells complete an option's value with: nothing, one of its
// words, a file or a directory.
enum class Complete { Nothing, Words, Files, Directories };
// Each host option as the completion scripts offer it (host/run/completion.h),
// from the same table.
struct CompletedOption {
    std::string name;  // with its "--"
    bool takesValue = false;
    bool valueAfterEqualsOnly = false;  // --write-config[=FILE]
    Complete complete = Complete::Nothing;
    // With Complete::Words: the values, a value "KIND:<file>" or
    // "KIND:<soundfont>" offering KIND: and then a file name or a soundfont.
    std::vector<std::string> words;
    std::string help;  // its help on one line
};
std::vector<CompletedOption> CompletedOptions();
// Every long option name, with its "--", in the order of --help.
std::vector<std::string> HostOptionNames();
// Every sound card as a list of cards may name it ("adlib, cms:PORT, ..."),
// and the cards of the defaults as a list ("adlib,cms:220,...").
std::string SoundCardWords();
std::string DefaultSoundCards();
// Every switch the program reads, each port of a switch with a port spelt out.
std::vector<std::string> ProgramSwitches();
// The config file of the user from the environment's values (either may
// be null): $XDG_CONFIG_HOME/zubi/zubi.conf, else ~/.config/zubi/zubi.conf.
std::string DefaultConfigPath(const char* xdgConfigHome, const char* home);
// The config text `old` with each setting changed in place (on the last line
// of its name, the one that wins) or added at the end; every other line
// stays as it was.  A setting that may be given more than once (bind) is
// added unless the same line is there: its other lines stay.
std::string MergeConfig(std::string_view old, const std::vector<std::pair<std::string, std::string>>& settings);
// Changes the settings in the config file at `path` (at its target, when it
// is a symbolic link), making its directory, and replaces the file whole
// or not at all.  Answers an error, or nothing.
std::optional<std::string> WriteConfig(const std::string& path,
                                       const std::vector<std::pair<std::string, std::string>>& settings);
// A value as a message quotes it: in quotes, every unprintable byte as \xNN,
// cut to a short piece.
std::string Quote(std::string_view value);
// The first `limit` bytes of `text` as a message shows them: printable ASCII
// as it is, every other byte as \xNN.
std::string Printable(std::string_view text, size_t limit);
// The value of --opl that names `e`.
std::string_view OplName(machine::OplEmulator e);
// The values of --machine and --cards that name these.
std::string_view MachineName(machine::MachineType type);
std::string CardsText(const SoundCards& cards);
// Sets the option `name` (with its "--") to `value` as the command line
// would; answers what is wrong, or nothing.
std::optional<std::string> SetOption(std::string_view name, std::string_view value, Options& o);

}  // namespace host
