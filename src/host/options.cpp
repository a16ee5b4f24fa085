// SPDX-License-Identifier: MIT
#include "host/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <span>
#include <string_view>
#include <system_error>

namespace host {

// Turns the command line and an optional config file into an Options, and makes the help, the bash
// completion and the config file's text from the same tables. Build registers the rows of
// kHostOptions with CLI11; during app.parse a row's setter checks the text and stores it, and a
// non-empty answer is thrown as a ValidationError. ParseOptions catches that and returns it as a
// message. Words that are no option become the DOS command tail. Setters may have run before a
// failure, so an Options is complete only when ParseOptions returns nothing and neither help nor
// version is set.
std::string_view OplName(machine::OplEmulator e) {
    return e == machine::OplEmulator::Fast ? "fast" : "accurate";
}

namespace {

using machine::MachineType;

// Pairs a word the user types with the value it stands for. The name is a view, so it must refer
// to text that outlives the table, as the literals below do.
template <typename T>
struct Named {
    std::string_view name;
    T value;
};
constexpr Named<MachineType> kMachines[] = {
    {"vga", MachineType::Vga},        {"ega", MachineType::Ega},
    {"mcga", MachineType::Mcga},      {"cga", MachineType::Cga},
    {"pcjr", MachineType::Pcjr},      {"tandy1000", MachineType::Tandy1000},
    {"tandytl", MachineType::TandyTl}, {"mda", MachineType::Mda},
};
constexpr Named<DisplayKind> kDisplays[] = {
    {"window", DisplayKind::Window}, {"terminal", DisplayKind::Terminal}, {"none", DisplayKind::None}};
constexpr Named<machine::ClockMode> kClocks[] = {
    {"real", machine::ClockMode::Real}, {"virtual", machine::ClockMode::Virtual}};

// The table comes by reference to an array, so its length is deduced. The match is exact, letter
// case included, and `out` keeps its old value when nothing matches. The error lists the names in
// table order: "fast" against kClocks gives "'fast' is not one of real, virtual".
template <typename T, size_t N>
std::string OneOf(std::string_view value, const Named<T> (&table)[N], T& out) {
    std::string allowed;
    for (const auto& e : table) {
        if (e.name == value) {
            out = e.value;
            return {};
        }
        allowed += (allowed.empty() ? "" : ", ") + std::string(e.name);
    }
    return "'" + std::string(value) + "' is not one of " + allowed;
}

// Succeeds when the whole text is one number that fits T: from_chars takes no leading blank or
// plus sign, and no minus sign for an unsigned T. "12x" answers false although `out` already holds
// 12, so callers parse into a local and copy it once it is known to be good.
template <typename T>
bool ParseNumber(std::string_view s, T& out, int base = 10) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
    return ec == std::errc() && p == s.data() + s.size();
}

bool ParsePort(std::string_view s, uint16_t& port) {
    // from_chars reads no 0x prefix even in base 16, so it is cut off first: "220" and "0x220"
    // both give 544. A bare "0x" leaves an empty text and "10000" does not fit 16 bits; both are
    // refused.
    if (s.starts_with("0x") || s.starts_with("0X")) s.remove_prefix(2);
    return ParseNumber(s, port, 16);
}

// Each option's setter answers "" when the value is good, else what is
// wrong with it and what is allowed.
using Setter = std::string (*)(std::string_view value, Options& o);

std::string SetDisplay(std::string_view v, Options& o) { return OneOf(v, kDisplays, o.display); }
std::string SetMachine(std::string_view v, Options& o) { return OneOf(v, kMachines, o.machine); }
std::string SetClock(std::string_view v, Options& o) { return OneOf(v, kClocks, o.clock); }
// The field behind this option is pauseUnfocused, hence true for pause and false for run.
constexpr Named<bool> kUnfocused[] = {{"pause", true}, {"run", false}};
constexpr Named<Scaling> kScalings[] = {{"aspect", Scaling::Aspect}, {"integer", Scaling::Integer}};
std::string SetScaling(std::string_view v, Options& o) { return OneOf(v, kScalings, o.scaling); }
constexpr Named<TerminalCells> kCells[] = {
    {"auto", TerminalCells::Auto}, {"half", TerminalCells::Half}, {"sextant", TerminalCells::Sextant}};
std::string SetTerminalCells(std::string_view v, Options& o) { return OneOf(v, kCells, o.terminalCells); }
std::string SetUnfocused(std::string_view v, Options& o) { return OneOf(v, kUnfocused, o.pauseUnfocused); }

std::string SetCards(std::string_view list, Options& o) {
    // The list replaces the default cards instead of adding to them: --cards=adlib leaves the
    // other three out.
    SoundCards cards{false, false, std::nullopt, std::nullopt};
    if (list != "none") {
        // An empty value would skip the loop and pass for none. As "," it yields one empty item,
        // which is refused below.
        if (list.empty()) list = ",";
        while (!list.empty()) {
            const size_t comma = list.find(',');
            const std::string_view item = list.substr(0, comma);
            // Without a comma the item is the rest of the list and the loop ends. A comma at the
            // very end is accepted, since nothing is left to read after it, while "adlib,,tandy"
            // yields an empty item and is refused.
            list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
            uint16_t port = 0;
            // A port that does not parse makes its condition false, so the item falls through to
            // the error like an unknown name. So does none inside a longer list. A card named
            // twice keeps the later port: cms:220,cms:240 gives 240.
            if (item == "adlib") cards.adlib = true;
            else if (item == "tandy") cards.tandy = true;
            else if (item.starts_with("cms:") && ParsePort(item.substr(4), port)) cards.cms = port;
            else if (item.starts_with("mpu401:") && ParsePort(item.substr(7), port)) cards.mpu401 = port;
            else
                return "'" + std::string(item) +
                       "' is no sound card (a list of adlib, cms:PORT, tandy, mpu401:PORT with PORT in hexadecimal; or "
                       "none)";
        }
    }
    // Stored after the whole list has passed, so a bad item leaves the earlier cards untouched.
    o.cards = cards;
    return {};
}

// A value KIND or KIND:TEXT with TEXT not empty.
bool Split(std::string_view v, std::string_view kind, std::string& text) {
    // The length test refuses "wav:" (4 characters, with a kind of 3) and also keeps the index
    // that follows it within the text. Later colons belong to the text: "alsa:20:0" gives "20:0".
    if (!v.starts_with(kind) || v.size() <= kind.size() + 1 || v[kind.size()] != ':') return false;
    text = v.substr(kind.size() + 1);
    return true;
}

std::string SetMidi(std::string_view v, Options& o) {
    std::string text;
    // Cleared first, so that a value other than list also cancels an earlier list. The list value
    // itself leaves the kind and target as they were, since main prints the ports and ends before
    // a session starts.
    o.listMidiPorts = false;
    if (v == "synth") {
        o.midi = MidiKind::Synth;
        // An empty target makes the synthesiser look for the system's soundfont. "synth:" with
        // nothing after it does not get here: Split refuses it, and it ends as an error.
        o.midiTarget.clear();
    } else if (Split(v, "synth", text)) {
        o.midi = MidiKind::Synth;
        o.midiTarget = text;
    } else if (Split(v, "alsa", text)) {
        o.midi = MidiKind::Alsa;
        o.midiTarget = text;
    } else if (Split(v, "file", text)) {
        o.midi = MidiKind::File;
        o.midiTarget = text;
    } else if (v == "none") {
        o.midi = MidiKind::None;
    } else if (v == "list") {
        o.listMidiPorts = true;
    } else {
        return "'" + std::string(v) + "' is not one of synth, synth:SF2, alsa:CLIENT:PORT, alsa:NAME, file:PATH, none, list";
    }
    return {};
}

// The path is stored for wav alone; the other kinds leave wavPath as it was.
std::string SetAudio(std::string_view v, Options& o) {
    std::string text;
    if (v == "sdl") o.audio = AudioKind::Sdl;
    else if (v == "none") o.audio = AudioKind::None;
    else if (Split(v, "wav", text)) {
        o.audio = AudioKind::Wav;
        o.wavPath = text;
    } else {
        return "'" + std::string(v) + "' is not one of sdl, wav:PATH, none";
    }
    return {};
}

std::string SetPath(std::string_view v, std::string& out) {
    // Emptiness is the one thing tested here; whether the file can be opened shows when it is
    // used.
    if (v.empty()) return "a file name is needed";
    out = v;
    return {};
}
std::string SetInput(std::string_view v, Options& o) { return SetPath(v, o.inputScript); }
std::string SetRecord(std::string_view v, Options& o) { return SetPath(v, o.recordScript); }
std::string SetTrace(std::string_view v, Options& o) { return SetPath(v, o.tracePath); }
std::string SetGameDir(std::string_view v, Options& o) { return SetPath(v, o.gameDir); }

std::string SetSnap(std::string_view v, Options& o) {
    // The first colon divides the value, so the file name may hold more of them: "100:a:b.png" is
    // tick 100 and file a:b.png.
    const size_t colon = v.find(':');
    uint64_t tick = 0;
    // Without a colon, npos + 1 wraps to 0 and substr would give the whole value as the path, so
    // that case gets an empty view. The endings are compared in lower case only: .PNG is refused.
    const std::string_view path = colon == std::string_view::npos ? std::string_view() : v.substr(colon + 1);
    if (colon == std::string_view::npos || !ParseNumber(v.substr(0, colon), tick) || path.empty() ||
        !(path.ends_with(".png") || path.ends_with(".bin")))
        return "'" + std::string(v) + "' is not TICK:FILE with a tick in decimal and a FILE ending in .png or .bin";
    // Appended, not replaced, so repeated options collect in the order given. Running the setters
    // twice on one Options would double the entries.
    o.snaps.push_back({tick, std::string(path)});
    return {};
}

std::string SetMaxTicks(std::string_view v, Options& o) {
    // The type is unsigned, so "-1" fails to parse and does not wrap to a huge tick. Zero is a
    // valid limit.
    uint64_t n = 0;
    if (!ParseNumber(v, n)) return "'" + std::string(v) + "' is not a tick number (0 or more, in decimal)";
    o.maxTicks = n;
    return {};
}

std::string SetOpl(std::string_view v, Options& o) {
    // The accepted words come from OplName, which answers "accurate" for whatever is not Fast. A
    // new emulator therefore needs a name there, a place in this list and a word in the error
    // below.
    for (machine::OplEmulator e : {machine::OplEmulator::Accurate, machine::OplEmulator::Fast})
        if (v == OplName(e)) {
            o.opl = e;
            return {};
        }
    return "'" + std::string(v) + "' is not one of accurate, fast";
}

std::string SetVolume(std::string_view v, Options& o) {
    // Parsed as a signed int, so "-5" is read as a number and then refused by the range test;
    // "50%" fails because the parse must use up the whole text.
    int n = 0;
    if (!ParseNumber(v, n) || n < 0 || n > 100) return "'" + std::string(v) + "' is not a whole number from 0 to 100";
    o.volume = n;
    return {};
}

std::string SetScale(std::string_view v, Options& o) {
    int n = 0;
    if (!ParseNumber(v, n) || n < 1 || n > 16) return "'" + std::string(v) + "' is not a whole number from 1 to 16";
    o.scale = n;
    return {};
}

// A flag's setter runs when the flag is given and gets an empty text, which it ignores.
std::string SetFullscreen(std::string_view, Options& o) {
    o.fullscreen = true;
    return {};
}
std::string SetVerbose(std::string_view, Options& o) {
    o.verbose = true;
    return {};
}
// A non-empty completion is also the sign by which main prints the script and ends, so it is set
// for a known shell only.
std::string SetCompletion(std::string_view v, Options& o) {
    if (v != "bash") return "'" + std::string(v) + "' is not one of bash";
    o.completion = v;
    return {};
}

// Every host option: its name, the form of its value ("" for none), its help,
// what it sets, and what bash completes its value with.  The parser,
// --help and --completion=bash are made from this table.  An option
// without a setter is the parser's own.
enum class Complete { Nothing, Words, Files };
// The rows below fill the fields by position, so a new field belongs at the end, with a default.
struct HostOption {
    std::string_view name;
    std::string_view value;
    std::string_view help;  // a '\n' goes on with the next line
    // Null leaves the row to Build, which picks such options out by name.
    Setter set = nullptr;
    Complete complete = Complete::Nothing;
    std::string_view words = {};  // the values offered, blank-separated; "" takes them from `value`
    bool repeatable = false;
    bool forOneRun = false;  // not kept in a config file
};
// The order of the rows is the order shown in --help. A new row without a setter needs a branch
// for its name in Build too; otherwise it would appear in the help but not be parsed.
constexpr HostOption kHostOptions[] = {
    {"--display", "window|terminal|none",
     "where the picture goes (default:\nwindow when a display is there,\nelse terminal, else none)", SetDisplay,
     Complete::Words},
    {"--machine", "vga|ega|mcga|cga|pcjr|tandy1000|tandytl|mda", "the display adapter (default vga)", SetMachine,
     Complete::Words},
    {"--cards", "LIST",
     "sound hardware: adlib, cms:PORT, tandy,\nmpu401:PORT or none (default\nadlib,cms:220,tandy,mpu401:330)",
     SetCards, Complete::Words, "adlib cms:220 tandy mpu401:330 none adlib,cms:220,tandy,mpu401:330"},
    {"--opl", "accurate|fast", "the AdLib's emulator: accurate (Nuked,\nthe default) or fast (Woody)", SetOpl,
     Complete::Words},
    {"--midi", "synth[:SF2]|alsa:CLIENT:PORT|alsa:NAME|file:PATH|none|list",
     "the MIDI interface's output (default:\nsynth, the system's soundfont; file: a\nStandard MIDI File for a .mid name,\nelse the raw bytes); list shows the\nALSA sequencer's ports",
     SetMidi, Complete::Words, "synth synth: alsa: file: none list"},
    {"--audio", "sdl|wav:PATH|none", "where the sound of the chips goes", SetAudio, Complete::Words, "sdl wav: none"},
    {"--volume", "0..100",
     "the sound's volume (default 100, the\nlevel every device is matched to);\nAlt - and Alt + change it while playing",
     SetVolume},
    {"--clock", "real|virtual", "real time, or as fast as possible and exact", SetClock, Complete::Words},
    {"--input", "FILE", "keys and stick from a script", SetInput, Complete::Files},
    {"--record", "FILE", "write this run's keys as a script", SetRecord, Complete::Files},
    {"--snap", "TICK:FILE", "save the picture at a tick (.png,\nor .bin for the text page; repeatable)", SetSnap,
     Complete::Nothing, {}, true},
    {"--trace", "FILE", "one line per port write", SetTrace, Complete::Files},
    {"--max-ticks", "N", "stop as Ctrl-Break does at tick N", SetMaxTicks},
    {"--scale", "N", "window size: N times the picture", SetScale},
    {"--fullscreen", "", "the window fills the screen", SetFullscreen},
    {"--scaling", "aspect|integer", "the picture in the window: 4:3 as large\nas it fits, or the largest whole\nmultiple nearest 4:3", SetScaling, Complete::Words},
    {"--terminal-cells", "auto|half|sextant", "the terminal's picture in half blocks\n(160 x 50 cells) or sextants (80 x 34);\nauto: half blocks where they fit", SetTerminalCells, Complete::Words},
    {"--unfocused", "pause|run", "the window pauses the game while it\nhas lost the focus (default pause)", SetUnfocused,
     Complete::Words},
    {"--game-dir", "DIR", "the game directory: its files are read\nfirst, scores and pictures go there", SetGameDir,
     Complete::Files},
    {"--verbose", "", "show the messages of FluidSynth, ALSA\nand SDL", SetVerbose},
    {"--config", "FILE", "read the options from FILE (default\n$XDG_CONFIG_HOME/zubi/zubi.conf);\nthe command line wins",
     nullptr, Complete::Files},
    {"--write-config", "", "write the options given to the config\nfile, say where, and end"},
    {"--completion", "bash", "write the completion of these\noptions for bash", SetCompletion, Complete::Words, {},
     false, true},
    {"--help", "", "this help (-h)"},
    {"--version", "", "the version of zubi (-V)"},
};

// The program's own switches, as it reads them from its command line; a
// switch with ports is also read as SWITCH:PORT.
constexpr std::string_view kCmsPorts[] = {"200", "210", "220", "240", "250"};
// Mt32Chosen in the MIDI output code tries the same twelve ports, so the two lists have to change
// together.
constexpr std::string_view kMidiPorts[] = {"220", "230", "240", "250", "300", "320",
                                           "330", "332", "334", "336", "340", "350"};
struct ProgramSwitch {
    std::string_view names;  // blank-separated
    std::string_view help;
    std::span<const std::string_view> ports = {};
};
// These rows feed the help and the list of switches. ParseOptions does not check the words it
// passes on against them.
constexpr ProgramSwitch kProgramSwitches[] = {
    {"/? /help", "the game's own help instead of playing"},
    {"/debug", "wait for a key after the memory report"},
    {"/joy", "an analogue joystick, calibrated first"},
    {"/safe", "set few video registers (EGA, VGA)"},
    {"/auto", "no sound at all"},
    {"/speaker /tandysoun /adlib", "PC speaker, Tandy/PCjr sound, AdLib"},
    {"/cms", "C/MS (Game Blaster), also at a PORT", kCmsPorts},
    {"/gm /mt32 /midi", "General MIDI, MT-32, a custom MIDI set,\nalso on an MPU-401 at a PORT", kMidiPorts},
};

// Calls `f` with each blank-separated word of `words`.
template <typename F>
void ForEachWord(std::string_view words, F f) {
    // Words are parted by exactly one blank: two in a row would call `f` with an empty word. For
    // the last word `blank` is npos, substr takes the rest, and the loop ends.
    while (!words.empty()) {
        const size_t blank = words.find(' ');
        f(words.substr(0, blank));
        words = blank == std::string_view::npos ? std::string_view() : words.substr(blank + 1);
    }
}

std::string Pad(std::string s, size_t width) {
    // The width gives way to a long text, so one blank at least follows it: "ab" padded to 2
    // becomes "ab ".
    s.resize(std::max(width, s.size() + 1), ' ');
    return s;
}

// Appends `text` with every line after the first indented by `indent`.
void AppendLines(std::string& out, std::string_view text, size_t indent) {
    // The indent goes in right after a newline inside the text; the closing newline gets none, so
    // the next entry starts at the left edge.
    for (char c : text) {
        out += c;
        if (c == '\n') out += std::string(indent, ' ');
    }
    out += '\n';
}

std::string Words(const HostOption& o) {
    // Rows whose form holds placeholders such as PORT or PATH bring words of their own. For the
    // others the form is the list: "real|virtual" becomes "real virtual".
    if (!o.words.empty()) return std::string(o.words);
    std::string words(o.value);
    for (char& c : words)
        if (c == '|') c = ' ';
    return words;
}

// With no leading dashes CLI11 takes this as a positional, which gathers the words that belong to
// no option. ConfigOf writes it under the same name.
constexpr const char* kSwitchesName = "switches";

// Builds the parser over `o`; the program's switches go to `switches`.
void Build(CLI::App& app, Options& o, std::vector<std::string>& switches, const std::string& defaultConfig) {
    app.name("zubi");
    // A name in the config file that matches no option is an error, so a misspelt one is reported
    // instead of being passed over.
    app.allow_config_extras(CLI::config_extras_mode::error);
    for (const HostOption& h : kHostOptions) {
        const std::string name(h.name), help(h.help);
        CLI::Option* opt = nullptr;
        if (h.set == nullptr) {
            // The parser's own options.
            if (name == "--help") app.set_help_flag("-h,--help", help);
            else if (name == "--version") app.set_version_flag("-V,--version", "zubi " ZUBI_VERSION, help);
            else if (name == "--config") app.set_config(name, defaultConfig, help);
            else if (name == "--write-config") app.add_flag(name, o.writeConfig, help)->configurable(false);
            // `opt` is still null for these rows, and the code below uses it, so they must leave
            // the loop here.
            continue;
        }
        const Setter set = h.set;
        // The callback runs inside app.parse, after this loop has ended: the setter and the name
        // are captured by value, while `o` is a reference and must outlive the parse.
        // ValidationError puts the name before the text, as in "--volume: '101' is not a whole
        // number from 0 to 100".
        auto apply = [&o, set, name](const std::string& v) {
            const std::string error = set(v, o);
            if (!error.empty()) throw CLI::ValidationError(name, error);
        };
        if (h.value.empty()) {
            opt = app.add_flag_callback(name, [apply] { apply(""); }, help);
        } else if (h.repeatable) {
            // A vector option would by default go on taking the words after its value: in "--snap
            // 5:a.png /joy" the switch would be read as a second snapshot. With extra arguments
            // off, one value is taken at a time, and TakeAll hands the collected values to the
            // callback together.
            opt = app.add_option_function<std::vector<std::string>>(
                name, [apply](const std::vector<std::string>& vs) { for (const auto& v : vs) apply(v); }, help);
            // One value for each time the option is given.
            opt->type_name(std::string(h.value))
                ->allow_extra_args(false)
                ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        } else {
            // When the option is repeated, its setter sees the last value alone: "--volume 30
            // --volume 60" sets 60.
            opt = app.add_option_function<std::string>(name, apply, help);
            opt->type_name(std::string(h.value))->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        }
        // An option for one run is refused when a config file names it, and ConfigOf leaves it
        // out.
        opt->configurable(!h.forOneRun);
    }
    // The program's switches, in a config file too: switches = /adlib /joy.
    app.add_option(kSwitchesName, switches, "the program's switches");
}

// A value as a config file holds it.
std::string Quoted(const std::string& v) {
    // Blanks part the values on a line and # begins a comment, so a text holding either is put in
    // quotes. An empty text is quoted as well, or nothing would be left of it.
    return v.find_first_of(" \t#\"'") == std::string::npos && !v.empty() ? v : "\"" + v + "\"";
}

std::string ConfigOf(const CLI::App& app) {
    std::string text = "# zubi's options: NAME = VALUE with the long options' names; the command line wins.\n";
    for (const CLI::Option* opt : app.get_options()) {
        // The long name without its dashes, as the file's lines have it: --volume=60 becomes
        // "volume = 60".
        const std::string name = opt->get_single_name();
        // Options left at their defaults have a count of zero and are not written, so a later
        // change of a default still reaches users of the file. The four names are those that steer
        // the parser itself.
        if (opt->count() == 0 || !opt->get_configurable() || name == "config" || name == "help" ||
            name == "version" || name == "write-config")
            continue;
        std::string value;
        // A minimum of zero values marks a flag, which is written as "fullscreen = true".
        if (opt->get_expected_min() == 0) {
            value = "true";
        } else {
            // Several values share one line, parted by blanks: the switches /adlib and /joy give
            // "switches = /adlib /joy".
            for (const std::string& r : opt->results()) value += (value.empty() ? "" : " ") + Quoted(r);
        }
        text += name + " = " + value + "\n";
    }
    return text;
}

std::string Message(const CLI::Error& e, const std::string& config) {
    // CLI11's own text for these two kinds is replaced or given the config file's name, since the
    // trouble lies in the file and not in a word of the command line.
    if (e.get_name() == "FileError") return "--config: cannot read the option file " + config;
    std::string what = e.what();
    if (e.get_name() == "ConfigError") return "the option file " + config + ": " + what;
    // A text that starts with an option's name already says where to look; the others get the
    // hint.
    if (!what.starts_with("-")) what += " (try --help)";
    return what;
}

}  // namespace

std::optional<std::string> ParseOptions(int argc, char** argv, Options& o, const std::string& defaultConfig) {
    CLI::App app;
    std::vector<std::string> switches;
    Build(app, o, switches, defaultConfig);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // Help and version leave early without an error, before configPath and commandTail are
        // set. The caller has to test these two flags before it uses the rest.
        o.help = true;
        return std::nullopt;
    } catch (const CLI::CallForVersion&) {
        o.version = true;
        return std::nullopt;
    } catch (const CLI::Error& e) {
        const CLI::Option* config = app.get_config_ptr();
        // The path that the --config option holds, or empty when it holds none; the messages then
        // speak of the default file.
        const std::string named = config != nullptr && config->count() > 0 ? config->as<std::string>() : "";
        // --write-config may name a config file yet to be made: it is then
        // the default one, which need not be there.
        if (e.get_name() == "FileError" && !named.empty() && named != defaultConfig &&
            std::find(argv + 1, argv + argc, std::string_view("--write-config")) != argv + argc &&
            !std::filesystem::exists(named)) {
            // The second parse gets the same arguments without --config, and the named file as its
            // default. With that option gone it cannot come back to this branch, so the recursion
            // is one level deep.
            std::vector<char*> rest;
            for (int i = 0; i < argc; ++i) {
                const std::string_view a = argv[i];
                // In the form "--config FILE" the extra step passes over the file name too, which
                // would otherwise be read as a program switch.
                if (a == "--config" && i + 1 < argc) ++i;
                else if (!a.starts_with("--config=")) rest.push_back(argv[i]);
            }
            // Drops what the failed parse may have stored; snapshots above all, which the second
            // parse would append again.
            o = Options();
            return ParseOptions(static_cast<int>(rest.size()), rest.data(), o, named);
        }
        return Message(e, named.empty() ? defaultConfig : named);
    }
    if (const CLI::Option* config = app.get_config_ptr(); config != nullptr) {
        // This is where WriteConfig will write. It is empty when there is no default path and no
        // file was named, and WriteConfig refuses that.
        o.configPath = config->count() > 0 ? config->as<std::string>() : defaultConfig;
    }
    // The text is made here because the parser, which knows what was given, ends with this
    // function; main writes it later.
    if (o.writeConfig) o.configText = ConfigOf(app);
    std::string tail;
    // One blank between switches and none in front: /adlib and /joy make "/adlib /joy", 11 of the
    // 127 characters.
    for (const std::string& s : switches) tail += (tail.empty() ? "" : " ") + s;
    // The DOS command tail holds at most 127 characters; the rest is cut as
    // DOS would cut a longer command line.
    if (tail.size() > 127) tail.resize(127);
    o.commandTail = tail;
    return std::nullopt;
}

// A switch with ports is listed bare and then once for each port: /cms gives six entries, /cms and
// /cms:200 to /cms:250.
std::vector<std::string> ProgramSwitches() {
    std::vector<std::string> all;
    for (const ProgramSwitch& s : kProgramSwitches)
        ForEachWord(s.names, [&](std::string_view name) {
            all.emplace_back(name);
            for (std::string_view port : s.ports) all.push_back(std::string(name) + ":" + std::string(port));
        });
    return all;
}

std::vector<std::string> HostOptionNames() {
    std::vector<std::string> names;
    for (const HostOption& o : kHostOptions) names.emplace_back(o.name);
    return names;
}

std::string HostHelp() {
    // The column at which the help texts begin, for options and switches alike.
    constexpr size_t kColumn = 34;
    std::string help = "usage: zubi [host options] [program switches]\n\nHost options:\n";
    for (const HostOption& o : kHostOptions) {
        // "--display" with its form comes to 32 characters with the two leading blanks, so its
        // help stands beside it; "--machine" with its longer form passes the column and has its
        // help below.
        std::string left = "  " + std::string(o.name);
        if (!o.value.empty()) left += "=" + std::string(o.value);
        // A long left side has its help on the next line.
        if (left.size() + 1 > kColumn) help += left + "\n" + std::string(kColumn, ' ');
        else help += Pad(left, kColumn);
        AppendLines(help, o.help, kColumn);
    }
    help += "\nProgram switches (as on DOS, in any letter case):\n";
    for (const ProgramSwitch& s : kProgramSwitches) {
        std::string names;
        ForEachWord(s.names, [&](std::string_view name) {
            names += (names.empty() ? "" : ", ") + std::string(name) + (s.ports.empty() ? "" : "[:PORT]");
        });
        // The 3 counts the two blanks before the names and at least one after them. The three MIDI
        // switches take 38 characters, so their help goes on the next line.
        if (names.size() + 3 > kColumn) help += "  " + names + "\n" + std::string(kColumn, ' ');
        else help += Pad("  " + names, kColumn);
        AppendLines(help, s.help, kColumn);
    }
    help += "\nA value follows its option after = or as the next word. Every word that is\n"
            "no host option goes to the program as its DOS command line (at most 127\n"
            "characters). A bad host option or config file ends the run with exit code 64.\n";
    return help;
}

std::string BashCompletion() {
    // The -s of _init_completion splits --name=value, so that $prev is the option and $cur the
    // value in either way of writing it; -n : keeps a value such as cms:220 in one piece.
    std::string script =
        "# bash completion for zubi, written by zubi --completion=bash\n"
        "_zubi()\n"
        "{\n"
        "    local cur prev words cword split\n"
        "    _init_completion -s -n : || return\n"
        "    case $prev in\n";
    std::string takesValue, flags;
    for (const HostOption& o : kHostOptions) {
        // An option without a value needs no branch on $prev, because the word after it is
        // completed as if it stood alone.
        if (o.value.empty()) {
            flags += " " + std::string(o.name);
            continue;
        }
        // Offered with its equals sign; the script then holds back the blank, so the value can be
        // typed straight on.
        takesValue += " " + std::string(o.name) + "=";
        script += "        " + std::string(o.name) + ")\n";
        if (o.complete == Complete::Words)
            script += "            COMPREPLY=($(compgen -W '" + Words(o) + "' -- \"$cur\"))\n"
                      "            __ltrim_colon_completions \"$cur\"\n"
                      "            [[ ${COMPREPLY-} == *: ]] && compopt -o nospace\n";
        else if (o.complete == Complete::Files)
            script += "            _filedir\n";
        // This return is written for options with nothing to offer as well, so after --volume no
        // option names are proposed as its value.
        script += "            return\n            ;;\n";
    }
    std::string switches;
    for (const std::string& s : ProgramSwitches()) switches += " " + s;
    // substr(1) drops the blank that each loop puts before its first word, and relies on the
    // tables not being empty. The flags keep theirs, as it parts them from the options before.
    script += "    esac\n"
              "    $split && return\n"
              "    case $cur in\n"
              "        -*)\n"
              "            COMPREPLY=($(compgen -W '" + takesValue.substr(1) + flags + "' -- \"$cur\"))\n"
              "            [[ ${COMPREPLY-} == *= ]] && compopt -o nospace\n"
              "            ;;\n"
              "        /*)\n"
              "            local IFS=$' \\t\\n'\n"
              "            COMPREPLY=($(compgen -W '" + switches.substr(1) + "' -- \"$cur\"))\n"
              "            __ltrim_colon_completions \"$cur\"\n"
              "            ;;\n"
              "    esac\n"
              "}\n"
              "complete -F _zubi zubi\n";
    return script;
}

std::string DefaultConfigPath(const char* xdgConfigHome, const char* home) {
    namespace fs = std::filesystem;
    // A relative XDG_CONFIG_HOME is to be ignored.
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') return (fs::path(xdgConfigHome) / "zubi/zubi.conf").string();
    // An empty HOME counts as unset. The empty answer means there is no default file.
    if (home == nullptr || home[0] == 0) return {};
    return (fs::path(home) / ".config/zubi/zubi.conf").string();
}

std::optional<std::string> WriteConfig(const std::string& path, const std::string& text) {
    namespace fs = std::filesystem;
    if (path.empty()) return "no config file: neither XDG_CONFIG_HOME nor HOME is set; name one with --config=FILE";
    std::error_code ec;
    const fs::path dir = fs::path(path).parent_path();
    // A bare file name has no parent and needs no directory; `ec` then stays clear and the test
    // below passes. Directories that already exist are no error.
    if (!dir.empty()) fs::create_directories(dir, ec);
    if (ec) return "cannot create " + dir.string() + ": " + ec.message();
    // Truncating loses nothing that is still needed: the parse has read the old file before this
    // text was made.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // The flush pushes buffered text out, so one test covers a file that could not be opened and a
    // write that failed.
    if (!out.flush()) return "cannot write " + path;
    return std::nullopt;
}

}  // namespace host
