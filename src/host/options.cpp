// SPDX-License-Identifier: MIT
#include "host/options.h"

#include <algorithm>
#include <charconv>
#include <span>
#include <string_view>

namespace host {

namespace {

using machine::MachineType;

struct NamedMachine {
    std::string_view name;
    MachineType type;
};
constexpr NamedMachine kMachines[] = {
    {"vga", MachineType::Vga},        {"ega", MachineType::Ega},
    {"mcga", MachineType::Mcga},      {"cga", MachineType::Cga},
    {"pcjr", MachineType::Pcjr},      {"tandy1000", MachineType::Tandy1000},
    {"tandytl", MachineType::TandyTl}, {"mda", MachineType::Mda},
};

template <typename T>
bool ParseNumber(std::string_view s, T& out, int base = 10) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
    return ec == std::errc() && p == s.data() + s.size();
}

bool ParsePort(std::string_view s, uint16_t& port) {
    if (s.starts_with("0x") || s.starts_with("0X")) s.remove_prefix(2);
    return ParseNumber(s, port, 16);
}

std::optional<std::string> ParseCards(std::string_view list, SoundCards& cards) {
    cards = SoundCards{false, false, std::nullopt, std::nullopt};
    if (list == "none") return std::nullopt;
    while (!list.empty()) {
        const size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        uint16_t port = 0;
        if (item == "adlib") {
            cards.adlib = true;
        } else if (item == "tandy") {
            cards.tandy = true;
        } else if (item.starts_with("cms:") && ParsePort(item.substr(4), port)) {
            cards.cms = port;
        } else if (item.starts_with("mpu401:") && ParsePort(item.substr(7), port)) {
            cards.mpu401 = port;
        } else {
            return "--cards: unknown sound card '" + std::string(item) + "' (adlib, cms:PORT, tandy, mpu401:PORT, none)";
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> ParseOptions(int argc, char** argv, Options& o) {
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!arg.starts_with("--")) {
            if (!tail.empty()) tail += ' ';
            tail += arg;
            continue;
        }
        const size_t eq = arg.find('=');
        const std::string_view key = arg.substr(0, eq);
        const std::string_view value = eq == std::string_view::npos ? std::string_view() : arg.substr(eq + 1);
        const bool hasValue = eq != std::string_view::npos;
        auto bad = [&] { return "bad value for " + std::string(key) + ": '" + std::string(value) + "'"; };
        if (key == "--help" && !hasValue) {
            o.help = true;
        } else if (key == "--version" && !hasValue) {
            o.version = true;
        } else if (key == "--completion") {
            if (value != "bash") return bad();
            o.completion = std::string(value);
        } else if (key == "--fullscreen" && !hasValue) {
            o.fullscreen = true;
        } else if (key == "--display") {
            if (value == "window") o.display = DisplayKind::Window;
            else if (value == "terminal") o.display = DisplayKind::Terminal;
            else if (value == "none") o.display = DisplayKind::None;
            else return bad();
        } else if (key == "--machine") {
            bool found = false;
            for (const auto& m : kMachines)
                if (m.name == value) {
                    o.machine = m.type;
                    found = true;
                }
            if (!found) return bad();
        } else if (key == "--cards") {
            if (auto err = ParseCards(value, o.cards)) return err;
        } else if (key == "--midi") {
            if (value == "synth") {
                o.midi = MidiKind::Synth;
            } else if (value.starts_with("synth:") && value.size() > 6) {
                o.midi = MidiKind::Synth;
                o.midiTarget = value.substr(6);
            } else if (value.starts_with("alsa:") && value.size() > 5) {
                o.midi = MidiKind::Alsa;
                o.midiTarget = value.substr(5);
            } else if (value.starts_with("file:") && value.size() > 5) {
                o.midi = MidiKind::File;
                o.midiTarget = value.substr(5);
            } else if (value == "none") {
                o.midi = MidiKind::None;
            } else {
                return bad();
            }
        } else if (key == "--audio") {
            if (value == "sdl") {
                o.audio = AudioKind::Sdl;
            } else if (value.starts_with("wav:") && value.size() > 4) {
                o.audio = AudioKind::Wav;
                o.wavPath = value.substr(4);
            } else if (value == "none") {
                o.audio = AudioKind::None;
            } else {
                return bad();
            }
        } else if (key == "--clock") {
            if (value == "real") o.clock = machine::ClockMode::Real;
            else if (value == "virtual") o.clock = machine::ClockMode::Virtual;
            else return bad();
        } else if (key == "--input" && !value.empty()) {
            o.inputScript = value;
        } else if (key == "--record" && !value.empty()) {
            o.recordScript = value;
        } else if (key == "--snap") {
            const size_t colon = value.find(':');
            uint64_t tick = 0;
            if (colon == std::string_view::npos || !ParseNumber(value.substr(0, colon), tick) ||
                colon + 1 >= value.size())
                return bad();
            const std::string path(value.substr(colon + 1));
            if (!path.ends_with(".png") && !path.ends_with(".bin")) return bad();
            o.snaps.push_back({tick, path});
        } else if (key == "--trace" && !value.empty()) {
            o.tracePath = value;
        } else if (key == "--max-ticks") {
            uint64_t n = 0;
            if (!ParseNumber(value, n)) return bad();
            o.maxTicks = n;
        } else if (key == "--volume") {
            int n = 0;
            if (!ParseNumber(value, n) || n < 0 || n > 100) return bad();
            o.volume = n;
        } else if (key == "--scale") {
            int n = 0;
            if (!ParseNumber(value, n) || n < 1 || n > 16) return bad();
            o.scale = n;
        } else {
            return "unknown option " + std::string(arg) + " (try --help)";
        }
    }
    // The DOS command tail holds at most 127 characters; the rest is cut as
    // DOS would cut a longer command line.
    if (tail.size() > 127) tail.resize(127);
    o.commandTail = tail;
    return std::nullopt;
}

namespace {

// Every host option: its name, the form of its value ("" for none), its help
// and what bash completes its value with.  --help and --completion=bash are
// made from this table.
enum class Complete { Nothing, Words, Files };
struct HostOption {
    std::string_view name;
    std::string_view value;
    std::string_view help;  // a '\n' goes on with the next line
    Complete complete = Complete::Nothing;
    std::string_view words = {};  // the values offered, blank-separated; "" takes them from `value`
};
constexpr HostOption kHostOptions[] = {
    {"--display", "window|terminal|none",
     "where the picture goes (default:\nwindow when a display is there,\nelse terminal, else none)", Complete::Words},
    {"--machine", "vga|ega|mcga|cga|pcjr|tandy1000|tandytl|mda", "the display adapter", Complete::Words},
    {"--cards", "LIST",
     "sound hardware: adlib, cms:PORT, tandy,\nmpu401:PORT or none (default\nadlib,cms:220,tandy,mpu401:330)",
     Complete::Words, "adlib cms:220 tandy mpu401:330 none adlib,cms:220,tandy,mpu401:330"},
    {"--midi", "synth[:SF2]|alsa:CLIENT:PORT|file:PATH|none",
     "the MIDI interface's output (file: a\nStandard MIDI File for a .mid name,\nelse the raw bytes)", Complete::Words,
     "synth synth: alsa: file: none"},
    {"--audio", "sdl|wav:PATH|none", "where the sound of the chips goes", Complete::Words, "sdl wav: none"},
    {"--volume", "0..100", "the sound's volume (default 100, the\nlevel every device is matched to);\nAlt - and Alt + change it while playing"},
    {"--clock", "real|virtual", "real time, or as fast as possible and exact", Complete::Words},
    {"--input", "FILE", "keys and stick from a script", Complete::Files},
    {"--record", "FILE", "write this run's keys as a script", Complete::Files},
    {"--snap", "TICK:FILE", "save the picture at a tick (.png,\nor .bin for the text page)"},
    {"--trace", "FILE", "one line per port write", Complete::Files},
    {"--max-ticks", "N", "stop as Ctrl-Break does at tick N"},
    {"--scale", "N", "window size: N times the picture"},
    {"--fullscreen", "", "the window fills the screen"},
    {"--completion", "bash", "write the completion of these\noptions for bash", Complete::Words},
    {"--help", "", "this help"},
    {"--version", "", "the version of zubi"},
};

// The program's own switches, as it reads them from its command line; a
// switch with ports is also read as SWITCH:PORT.
constexpr std::string_view kCmsPorts[] = {"200", "210", "220", "240", "250"};
constexpr std::string_view kMidiPorts[] = {"220", "230", "240", "250", "300", "320",
                                           "330", "332", "334", "336", "340", "350"};
struct ProgramSwitch {
    std::string_view names;  // blank-separated
    std::string_view help;
    std::span<const std::string_view> ports = {};
};
constexpr ProgramSwitch kProgramSwitches[] = {
    {"/? /help", "the game's own help instead of playing"},
    {"/debug", "wait for a key after the memory report"},
    {"/joy", "an analogue joystick, calibrated first"},
    {"/safe", "set few video registers (EGA, VGA)"},
    {"/auto", "find the sound device (as without a switch)"},
    {"/speaker /tandysoun /adlib", "PC speaker, Tandy/PCjr sound, AdLib"},
    {"/cms", "C/MS (Game Blaster), also at a PORT", kCmsPorts},
    {"/gm /mt32 /midi", "General MIDI, MT-32, a custom MIDI set,\nalso on an MPU-401 at a PORT", kMidiPorts},
};

// Calls `f` with each blank-separated word of `words`.
template <typename F>
void ForEachWord(std::string_view words, F f) {
    while (!words.empty()) {
        const size_t blank = words.find(' ');
        f(words.substr(0, blank));
        words = blank == std::string_view::npos ? std::string_view() : words.substr(blank + 1);
    }
}

std::string Pad(std::string s, size_t width) {
    s.resize(std::max(width, s.size() + 1), ' ');
    return s;
}

// Appends `text` with every line after the first indented by `indent`.
void AppendLines(std::string& out, std::string_view text, size_t indent) {
    for (char c : text) {
        out += c;
        if (c == '\n') out += std::string(indent, ' ');
    }
    out += '\n';
}

std::string Words(const HostOption& o) {
    if (!o.words.empty()) return std::string(o.words);
    std::string words(o.value);
    for (char& c : words)
        if (c == '|') c = ' ';
    return words;
}

}  // namespace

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
    constexpr size_t kColumn = 34;
    std::string help = "usage: zubi [host options] [program switches]\n\nHost options:\n";
    for (const HostOption& o : kHostOptions) {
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
        if (names.size() + 3 > kColumn) help += "  " + names + "\n" + std::string(kColumn, ' ');
        else help += Pad("  " + names, kColumn);
        AppendLines(help, s.help, kColumn);
    }
    return help;
}

std::string BashCompletion() {
    std::string script =
        "# bash completion for zubi, written by zubi --completion=bash\n"
        "_zubi()\n"
        "{\n"
        "    local cur prev words cword split\n"
        "    _init_completion -s -n : || return\n"
        "    case $prev in\n";
    std::string takesValue, flags;
    for (const HostOption& o : kHostOptions) {
        if (o.value.empty()) {
            flags += " " + std::string(o.name);
            continue;
        }
        takesValue += " " + std::string(o.name) + "=";
        script += "        " + std::string(o.name) + ")\n";
        if (o.complete == Complete::Words)
            script += "            COMPREPLY=($(compgen -W '" + Words(o) + "' -- \"$cur\"))\n"
                      "            __ltrim_colon_completions \"$cur\"\n"
                      "            [[ ${COMPREPLY-} == *: ]] && compopt -o nospace\n";
        else if (o.complete == Complete::Files)
            script += "            _filedir\n";
        script += "            return\n            ;;\n";
    }
    std::string switches;
    for (const std::string& s : ProgramSwitches()) switches += " " + s;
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

}  // namespace host
