// SPDX-License-Identifier: MIT
#include "host/run/options.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "host/run/gamedir.h"
#include "sound/device.h"

namespace host {

std::string_view OplName(machine::OplEmulator e) { return e == machine::OplEmulator::Fast ? "fast" : "accurate"; }

std::string Printable(std::string_view text, size_t limit) {
    std::string out;
    for (size_t i = 0; i < text.size() && i < limit; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

namespace {

using machine::MachineType;

// `text` with every unprintable or non-ASCII byte as \xNN, cut after `limit`
// bytes.
std::string Cut(std::string_view text, size_t limit) {
    std::string out = Printable(text, limit);
    if (text.size() > limit) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

template <typename T>
struct Named {
    std::string_view name;
    T value;
};
constexpr Named<MachineType> kMachines[] = {
    {"vga", MachineType::Vga},         {"ega", MachineType::Ega},   {"mcga", MachineType::Mcga},
    {"cga", MachineType::Cga},         {"pcjr", MachineType::Pcjr}, {"tandy1000", MachineType::Tandy1000},
    {"tandytl", MachineType::TandyTl}, {"mda", MachineType::Mda},
};
constexpr Named<DisplayKind> kDisplays[] = {
    {"window", DisplayKind::Window}, {"terminal", DisplayKind::Terminal}, {"none", DisplayKind::None}};
constexpr Named<machine::ClockMode> kClocks[] = {{"real", machine::ClockMode::Real},
                                                 {"virtual", machine::ClockMode::Virtual}};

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
    return Quote(value) + " is not one of " + allowed;
}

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

// Each option's setter answers "" when the value is good, else what is
// wrong with it and what is allowed.
using Setter = std::string (*)(std::string_view value, Options& o);

std::string SetDisplay(std::string_view v, Options& o) { return OneOf(v, kDisplays, o.display); }
std::string SetMachine(std::string_view v, Options& o) { return OneOf(v, kMachines, o.machine); }
std::string SetClock(std::string_view v, Options& o) { return OneOf(v, kClocks, o.clock); }
constexpr Named<bool> kUnfocused[] = {{"pause", true}, {"run", false}};
constexpr Named<Scaling> kScalings[] = {{"aspect", Scaling::Aspect}, {"integer", Scaling::Integer}};
std::string SetScaling(std::string_view v, Options& o) { return OneOf(v, kScalings, o.scaling); }
constexpr Named<TerminalCells> kCells[] = {
    {"auto", TerminalCells::Auto}, {"half", TerminalCells::Half}, {"sextant", TerminalCells::Sextant}};
std::string SetTerminalCells(std::string_view v, Options& o) { return OneOf(v, kCells, o.terminalCells); }
std::string SetUnfocused(std::string_view v, Options& o) { return OneOf(v, kUnfocused, o.pauseUnfocused); }

// ---- the sound cards, as the machine's table of them has them

std::string HexPort(uint16_t port) {
    char text[8];
    std::snprintf(text, sizeof text, "%X", port);
    return text;
}

// A card of the defaults as a list names it: "cms:220".
std::string DefaultCard(const machine::CardRow& row) {
    return std::string(row.word) + (row.takesPort ? ":" + HexPort(row.defaultPort) : "");
}

}  // namespace

std::string SoundCardWords() {
    std::string words;
    for (const machine::CardRow& row : machine::kCards)
        words += (words.empty() ? "" : ", ") + std::string(row.word) + (row.takesPort ? ":PORT" : "");
    return words;
}

std::string DefaultSoundCards() {
    std::string list;
    const SoundCards defaults;
    for (const machine::CardRow& row : machine::kCards)
        if (defaults.Has(row.card)) list += (list.empty() ? "" : ",") + DefaultCard(row);
    return list;
}

namespace {

std::string CardsNeeds() { return "a list of " + SoundCardWords() + " with PORT in hexadecimal; or none"; }

std::string SetCards(std::string_view list, Options& o) {
    SoundCards cards = SoundCards::None();
    if (list != "none") {
        if (list.empty()) list = ",";
        while (!list.empty()) {
            const size_t comma = list.find(',');
            const std::string_view item = list.substr(0, comma);
            list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
            const machine::CardRow* card = nullptr;
            uint16_t port = 0;
            for (const machine::CardRow& row : machine::kCards) {
                const std::string_view word = row.word;
                if (row.takesPort ? item.size() > word.size() && item.starts_with(word) && item[word.size()] == ':' &&
                                        ParsePort(item.substr(word.size() + 1), port)
                                  : item == word)
                    card = &row;
            }
            if (card == nullptr) return Quote(item) + " is no sound card (" + CardsNeeds() + ")";
            cards.Set(card->card, card->takesPort ? port : 0);
        }
    }
    o.cards = cards;
    return {};
}

// A value KIND or KIND:TEXT with TEXT not empty.
bool Split(std::string_view v, std::string_view kind, std::string& text) {
    if (!v.starts_with(kind) || v.size() <= kind.size() + 1 || v[kind.size()] != ':') return false;
    text = v.substr(kind.size() + 1);
    return true;
}

// A file name longer than the system takes is refused here, so that no
// message quotes it whole.
constexpr size_t kMaxPathBytes = PATH_MAX - 1;
std::string LongPath(std::string_view path) {
    if (path.size() <= kMaxPathBytes) return {};
    return Quote(path) + " is no file name: longer than " + std::to_string(kMaxPathBytes) + " bytes";
}

std::string SetMidi(std::string_view v, Options& o) {
    std::string text;
    if (const std::string error = LongPath(v); !error.empty()) return error;
    o.listMidiPorts = false;
    o.midiEffects = false;
    if (v == "synth" || v == "synth-effects") {
        o.midi = MidiKind::Synth;
        o.midiTarget.clear();
        o.midiEffects = v == "synth-effects";
    } else if (Split(v, "synth", text) || Split(v, "synth-effects", text)) {
        o.midi = MidiKind::Synth;
        o.midiTarget = text;
        o.midiEffects = v.starts_with("synth-effects:");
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
        return Quote(v) +
               " is not one of synth, synth:SF2, synth-effects, synth-effects:SF2, alsa:CLIENT:PORT, alsa:NAME, file:PATH, none, list";
    }
    return {};
}

std::string SetAudio(std::string_view v, Options& o) {
    std::string text;
    if (const std::string error = LongPath(v); !error.empty()) return error;
    if (v == "sdl") o.audio = AudioKind::Sdl;
    else if (v == "none") o.audio = AudioKind::None;
    else if (Split(v, "wav", text)) {
        o.audio = AudioKind::Wav;
        o.wavPath = text;
    } else {
        return Quote(v) + " is not one of sdl, wav:PATH, none";
    }
    return {};
}

std::string SetPath(std::string_view v, std::string& out) {
    if (v.empty()) return "a file name is needed";
    if (const std::string error = LongPath(v); !error.empty()) return error;
    out = v;
    return {};
}
std::string SetInput(std::string_view v, Options& o) { return SetPath(v, o.inputScript); }
std::string SetRecord(std::string_view v, Options& o) { return SetPath(v, o.recordScript); }
std::string SetTrace(std::string_view v, Options& o) { return SetPath(v, o.tracePath); }
std::string SetGameDir(std::string_view v, Options& o) { return SetPath(v, o.gameDir); }
std::string SetReplay(std::string_view v, Options& o) { return SetPath(v, o.replayPath); }
std::string SetVerify(std::string_view v, Options& o) { return SetPath(v, o.verifyPath); }

std::string SetSnap(std::string_view v, Options& o) {
    const size_t colon = v.find(':');
    uint64_t tick = 0;
    const std::string_view path = colon == std::string_view::npos ? std::string_view() : v.substr(colon + 1);
    if (colon == std::string_view::npos || !ParseNumber(v.substr(0, colon), tick) || path.empty() ||
        !(path.ends_with(".png") || path.ends_with(".bin")))
        return Quote(v) + " is not TICK:FILE with a tick in decimal and a FILE ending in .png or .bin";
    if (const std::string error = LongPath(path); !error.empty()) return error;
    o.snaps.push_back({tick, std::string(path)});
    return {};
}

std::string SetMaxTicks(std::string_view v, Options& o) {
    uint64_t n = 0;
    if (!ParseNumber(v, n)) return Quote(v) + " is not a tick number (0 or more, in decimal)";
    o.maxTicks = n;
    return {};
}

std::string SetOpl(std::string_view v, Options& o) {
    for (machine::OplEmulator e : {machine::OplEmulator::Accurate, machine::OplEmulator::Fast})
        if (v == OplName(e)) {
            o.opl = e;
            return {};
        }
    return Quote(v) + " is not one of accurate, fast";
}

std::string SetVolume(std::string_view v, Options& o) {
    int n = 0;
    if (!ParseNumber(v, n) || n < 0 || n > 100) return Quote(v) + " is not a whole number from 0 to 100";
    o.volume = n;
    return {};
}

std::string SetScale(std::string_view v, Options& o) {
    int n = 0;
    if (!ParseNumber(v, n) || n < 1 || n > 16) return Quote(v) + " is not a whole number from 1 to 16";
    o.scale = n;
    return {};
}

// A flag is set by its name alone, or by true or false after it.
std::string SetFlag(std::string_view v, bool& out) {
    if (v != "true" && v != "false") return Quote(v) + " is not true or false";
    out = v == "true";
    return {};
}
std::string SetFullscreen(std::string_view v, Options& o) { return SetFlag(v, o.fullscreen); }
std::string SetGrowTerminal(std::string_view v, Options& o) { return SetFlag(v, o.growTerminal); }
std::string SetVerbose(std::string_view v, Options& o) { return SetFlag(v, o.verbose); }
std::string SetReplayAnyway(std::string_view v, Options& o) { return SetFlag(v, o.replayAnyway); }
std::string SetBind(std::string_view v, Options& o) { return o.bindings.Add(v); }
std::string SetCompletion(std::string_view v, Options& o) {
    if (v != "bash" && v != "zsh" && v != "fish") return Quote(v) + " is not one of bash, zsh, fish";
    o.completion = v;
    return {};
}

// Every host option: its name, the form of its value ("" for none), its help,
// what it sets, and what the shells complete its value with.  The parser,
// --help and --completion are made from this table.  An option
// without a setter is the parser's own.  The options of one run are not
// kept in a config file.  Among the words offered, "KIND:<file>" and
// "KIND:<soundfont>" offer KIND: and after it a file name or a soundfont.
struct HostOption {
    std::string_view name;
    std::string_view value;
    std::string_view help;  // a '\n' goes on with the next line
    Setter set = nullptr;
    Complete complete = Complete::Nothing;
    std::string_view words = {};  // the values offered, blank-separated; "" takes them from `value`
    bool repeatable = false;
    bool forOneRun = false;  // not kept in a config file
};
constexpr HostOption kHostOptions[] = {
    {"--display", "window|terminal|none",
     "where the picture goes (default:\nwindow when a display is there,\nelse terminal, else none)", SetDisplay,
     Complete::Words},
    {"--machine", "vga|ega|mcga|cga|pcjr|tandy1000|tandytl|mda", "the display adapter (default vga)", SetMachine,
     Complete::Words},
    // Its help and the words offered are made from the machine's table of cards.
    {"--cards", "LIST", "", SetCards, Complete::Words},
    {"--opl", "accurate|fast", "the AdLib's emulator: accurate (Nuked,\nthe default) or fast (Woody)", SetOpl,
     Complete::Words},
    {"--midi", "synth[:SF2]|synth-effects[:SF2]|alsa:CLIENT:PORT|alsa:NAME|file:PATH|none|list",
     "the MIDI interface's output (default:\nsynth, the system's soundfont;\nsynth-effects: with the soundfont's own\nreverb and chorus; file: a\nStandard MIDI File for a .mid name,\nelse the raw bytes); list shows the\nALSA sequencer's ports",
     SetMidi, Complete::Words,
     "synth synth:<soundfont> synth-effects synth-effects:<soundfont> alsa: file:<file> none list"},
    {"--audio", "sdl|wav:PATH|none", "where the sound of the chips goes", SetAudio, Complete::Words,
     "sdl wav:<file> none"},
    {"--volume", "0..100",
     "the sound's volume (default 100, the\nlevel every device is matched to);\nAlt - and Alt + change it while playing",
     SetVolume},
    {"--clock",
     "real|virtual",
     "real time, or as fast as possible and exact",
     SetClock,
     Complete::Words,
     {},
     false,
     true},
    {"--input", "FILE", "keys and stick from a script", SetInput, Complete::Files, {}, false, true},
    {"--record",
     "FILE",
     "write this run as a replay: its keys,\nwhat decides the run, what it came to",
     SetRecord,
     Complete::Files,
     {},
     false,
     true},
    {"--replay",
     "FILE|best|2..5",
     "watch a replay (best, 2 .. 5: the one kept\nfor that entry of the table); Space\npauses, 1 2 4 6: 1x 2x 4x 16x, N the\nnext game, Esc ends",
     SetReplay,
     Complete::Files,
     {},
     false,
     true},
    {"--replay-anyway",
     "",
     "play a replay made with other data files",
     SetReplayAnyway,
     Complete::Nothing,
     {},
     false,
     true},
    {"--verify",
     "FILE",
     "check a replay headless: exit 0, or 65\nwhere the run and the file part",
     SetVerify,
     Complete::Files,
     {},
     false,
     true},
    {"--snap",
     "TICK:FILE",
     "save the picture at a tick (.png,\nor .bin for the text page; repeatable)",
     SetSnap,
     Complete::Nothing,
     {},
     true,
     true},
    {"--trace", "FILE", "one line per port write", SetTrace, Complete::Files, {}, false, true},
    {"--max-ticks", "N", "stop as Ctrl-Break does at tick N", SetMaxTicks, Complete::Nothing, {}, false, true},
    {"--scale", "N", "window size: N times the picture", SetScale},
    {"--fullscreen", "", "the window fills the screen", SetFullscreen},
    {"--scaling", "aspect|integer",
     "the picture in the window: 4:3 as large\nas it fits, or the largest whole\nmultiple nearest 4:3", SetScaling,
     Complete::Words},
    {"--terminal-cells", "auto|half|sextant",
     "the terminal's picture in half blocks\n(160 x 50 cells) or sextants (80 x 34);\nauto: half blocks where they fit",
     SetTerminalCells, Complete::Words},
    {"--bind",
     "ACTION:KEYS",
     "keys or gamepad buttons of your own\nfor ACTION (repeatable; see Keys below)",
     SetBind,
     Complete::Words,
     {},
     true},
    {"--grow-terminal", "",
     "ask a smaller terminal to grow to the\nwhole picture (160 x 50) and give it\nits size back at the end",
     SetGrowTerminal},
    {"--unfocused", "pause|run", "the window pauses the game while it\nhas lost the focus (default pause)",
     SetUnfocused, Complete::Words},
    {"--game-dir",
     "DIR",
     "the game directory: its files are read\nfirst, scores and pictures go there",
     SetGameDir,
     Complete::Directories,
     {},
     false,
     true},
    {"--verbose", "", "show the messages of FluidSynth, ALSA\nand SDL", SetVerbose, Complete::Nothing, {}, false, true},
    {"--config", "FILE",
     "read the options from FILE (default\n$XDG_CONFIG_HOME/zubi/zubi.conf);\nthe command line wins", nullptr,
     Complete::Files},
    {"--write-config", "", "write the settings given to the config\nfile (or FILE), say where, and end"},
    {"--completion",
     "bash|zsh|fish",
     "write the completion of these\noptions for bash, zsh or fish",
     SetCompletion,
     Complete::Words,
     {},
     false,
     true},
    {"--help", "", "this help (-h)"},
    {"--version", "", "the version of zubi (-V)"},
};

// The program's own switches, as it reads them from its command line; a
// switch with ports is also read as SWITCH:PORT, with each port of the
// program's own list for it.
struct ProgramSwitch {
    std::string_view names;  // blank-separated
    std::string_view help;
    uint8_t portList = 0;  // as in the program's table of devices: 0 none, else its list's number
};
constexpr ProgramSwitch kProgramSwitches[] = {
    {"/? /help", "the game's own help instead of playing"},
    {"/debug", "wait for a key after the memory report"},
    {"/joy", "an analogue joystick, calibrated first"},
    {"/safe", "set few video registers (EGA, VGA)"},
    {"/auto", "no sound at all"},
    {"/speaker /tandysoun /adlib", "PC speaker, Tandy/PCjr sound, AdLib"},
    {"/cms", "C/MS (Game Blaster), also at a PORT", sound::SoundDeviceTable[sound::kCms].portList},
    {"/gm /mt32 /midi", "General MIDI, MT-32, a custom MIDI set,\nalso on an MPU-401 at a PORT",
     sound::SoundDeviceTable[sound::kGeneralMidi].portList},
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

// The ports of the program's list `list` as its switches spell them: "330".
std::vector<std::string> ProgramPorts(uint8_t list) {
    std::vector<std::string> ports;
    if (list == 0) return ports;
    for (uint16_t port : sound::PortList[list - 1]) {
        if (port == 0) break;
        char text[8];
        std::snprintf(text, sizeof text, "%03X", port & 0xFFF);
        ports.emplace_back(text);
    }
    return ports;
}

// An option's help; one made here is filled to lines of at most
// kHelpWidth characters, what an 80-column line leaves right of the help's
// column (34).
constexpr size_t kHelpWidth = 46;
std::string HelpOf(const HostOption& o) {
    if (o.name != "--cards") return std::string(o.help);
    const std::string text = "sound hardware: " + SoundCardWords() + " or none (default " + DefaultSoundCards() + ")";
    // Filled a word at a time.
    std::string help, line;
    ForEachWord(text, [&](std::string_view word) {
        if (!line.empty() && line.size() + 1 + word.size() > kHelpWidth) {
            help += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + std::string(word);
    });
    return help + line;
}

std::string Words(const HostOption& o) {
    if (o.name == "--cards") {
        std::string words;
        for (const machine::CardRow& row : machine::kCards) words += DefaultCard(row) + " ";
        return words + "none " + DefaultSoundCards();
    }
    if (o.name == "--bind") return BindingWords();
    if (!o.words.empty()) return std::string(o.words);
    std::string words(o.value);
    for (char& c : words)
        if (c == '|') c = ' ';
    return words;
}

constexpr std::string_view kSwitchesName = "switches";

// What an option's value may be, as its errors say it.
std::string Needs(const HostOption& h) {
    constexpr std::pair<std::string_view, std::string_view> kNeeds[] = {
        {"--midi",
         "synth, synth:SF2, synth-effects, synth-effects:SF2, alsa:CLIENT:PORT, alsa:NAME, file:PATH, none, list"},
        {"--audio", "sdl, wav:PATH, none"},
        {"--volume", "a whole number from 0 to 100"},
        {"--snap", "TICK:FILE with a tick in decimal and a FILE ending in .png or .bin"},
        {"--max-ticks", "a tick number (0 or more, in decimal)"},
        {"--scale", "a whole number from 1 to 16"},
        {"--game-dir", "a directory"},
        {"--replay", "a replay file, or best, 2, 3, 4 or 5"},
        {"--write-config", "a file name (or none, for the config file)"},
    };
    if (h.name == "--cards") return CardsNeeds();
    if (h.name == "--bind") return BindingNeeds();
    for (const auto& [name, needs] : kNeeds)
        if (name == h.name) return std::string(needs);
    if (h.value.empty()) return "true or false";
    if (h.value == "FILE") return "a file name";
    std::string words(h.value);
    for (size_t at = words.find('|'); at != std::string::npos; at = words.find('|', at)) words.replace(at, 1, ", ");
    return words;
}

// Options that take a value only after "=".
bool OptionalValue(const HostOption& h) { return h.name == "--write-config"; }

const HostOption* Find(std::string_view name) {
    for (const HostOption& h : kHostOptions)
        if (h.name == name) return &h;
    return nullptr;
}

// A key of the config file: an option that holds for every run.
bool ConfigKey(const HostOption& h) { return h.set != nullptr && !h.forOneRun; }

std::string ConfigKeys() {
    std::string keys;
    for (const HostOption& h : kHostOptions)
        if (ConfigKey(h)) keys += std::string(h.name.substr(2)) + ", ";
    return keys + std::string(kSwitchesName);
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// A line of a config file: NAME = VALUE, a bare NAME, a comment or nothing.
struct ConfigLine {
    std::string_view key;  // empty for a comment or a blank line
    bool hasValue = false;
    std::string_view value;
};

ConfigLine ParseLine(std::string_view line) {
    ConfigLine l;
    line = Trim(line);
    if (line.empty() || line.front() == '#' || line.front() == ';') return l;
    const size_t eq = line.find('=');
    l.key = Trim(line.substr(0, eq));
    if (eq == std::string_view::npos) return l;
    l.hasValue = true;
    std::string_view v = Trim(line.substr(eq + 1));
    const size_t close = v.empty() ? 0 : v.rfind(v.front());
    if ((v.starts_with('"') || v.starts_with('\'')) && close > 0) {
        // "a value" or 'a value' in quotes, perhaps with a comment after it.
        const std::string_view after = Trim(v.substr(close + 1));
        if (after.empty() || after.front() == '#' || after.front() == ';') {
            l.value = v.substr(1, close - 1);
            return l;
        }
    }
    // A comment begins with # at the start of the value or after a blank.
    for (size_t at = 0; at < v.size(); ++at)
        if (v[at] == '#' && (at == 0 || v[at - 1] == ' ' || v[at - 1] == '\t')) {
            v = Trim(v.substr(0, at));
            break;
        }
    l.value = v;
    return l;
}

// Calls `f` with each line of `text`, without its line end.
template <typename F>
void ForEachLine(std::string_view text, F f) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        f(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Reads a config file that is a regular file of at most kMaxConfigBytes,
// opened without waiting so that a FIFO is refused instead of waited on.
// Answers what is wrong with it ("... is not a regular file"), or nothing;
// `missing` tells a file that is not there.
std::optional<std::string> ReadConfigFile(const std::string& path, std::string& text, bool& missing) {
    missing = false;
    text.clear();
    const std::string shown = Cut(path, 200);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        return shown + " cannot be read: " + std::strerror(errno);
    }
    std::optional<std::string> error;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = shown + " cannot be read: " + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        error = shown + " is not a regular file";
    } else if (static_cast<uint64_t>(st.st_size) > kMaxConfigBytes) {
        error = shown + " is larger than 1 MiB";
    } else {
        // A file that grows while it is read is cut off at the limit too.
        text.resize(kMaxConfigBytes + 1);
        size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) error = shown + " cannot be read: " + std::strerror(errno);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        if (got > kMaxConfigBytes) error = shown + " is larger than 1 MiB";
        text.resize(error ? 0 : got);
    }
    ::close(fd);
    return error;
}

// An option of the command line with its value ("" for a flag alone).
struct Given {
    const HostOption* option;
    std::string value;
    bool hasValue;
};

// Sets the options of a config file's text; a bad line is a warning naming
// the file and the line, and changes nothing.
void ApplyConfig(std::string_view text, const std::string& path, Options& o, std::vector<std::string>& switches) {
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    const std::string file = Cut(path, 200);
    // A file of nothing but bad lines is told in a screenful.
    constexpr int kToldAtMost = 20;
    int number = 0, bad = 0;
    ForEachLine(text, [&](std::string_view raw) {
        ++number;
        const ConfigLine l = ParseLine(raw);
        if (l.key.empty() && !l.hasValue) return;
        auto warn = [&](const std::string& what) {
            if (++bad <= kToldAtMost)
                o.warnings.push_back(file + ":" + std::to_string(number) + ": " + what + "; the line is ignored");
        };
        if (l.key == kSwitchesName) {
            switches.clear();
            ForEachWord(l.value, [&](std::string_view w) {
                if (!w.empty()) switches.emplace_back(w);
            });
            return;
        }
        const HostOption* h = Find("--" + std::string(l.key));
        if (h == nullptr || h->set == nullptr) {
            if (!l.hasValue) warn(Quote(l.key) + " is no NAME = VALUE line (the names: " + ConfigKeys() + ")");
            else warn("unknown name " + Quote(l.key) + " (the names: " + ConfigKeys() + ")");
            return;
        }
        const std::string key(l.key);
        if (h->forOneRun) {
            warn(key + " is an option of one run, given on the command line, not in a config file");
            return;
        }
        std::string_view value = l.value;
        if (!l.hasValue && h->value.empty()) value = "true";
        if (value.empty()) {
            warn(key + " needs a value: " + Needs(*h));
            return;
        }
        Options tried = o;
        if (const std::string error = h->set(value, tried); !error.empty()) {
            warn(key + ": " + error);
            return;
        }
        o = std::move(tried);
    });
    if (bad > kToldAtMost)
        o.warnings.push_back(file + ": " + std::to_string(bad - kToldAtMost) + " more bad lines are ignored");
}

}  // namespace

std::string Quote(std::string_view value) { return "'" + Cut(value, 40) + "'"; }

std::string_view MachineName(machine::MachineType type) {
    for (const auto& e : kMachines)
        if (e.value == type) return e.name;
    return "vga";
}

std::string CardsText(const SoundCards& cards) {
    std::string list;
    for (const machine::CardRow& row : machine::kCards)
        if (cards.Has(row.card))
            list += (list.empty() ? "" : ",") + std::string(row.word) +
                    (row.takesPort ? ":" + HexPort(*cards.Port(row.card)) : "");
    return list.empty() ? "none" : list;
}

std::optional<std::string> SetOption(std::string_view name, std::string_view value, Options& o) {
    const HostOption* h = Find(name);
    if (h == nullptr || h->set == nullptr) return "unknown option " + Quote(name);
    if (const std::string bad = h->set(value, o); !bad.empty()) return std::string(name) + ": " + bad;
    return std::nullopt;
}

std::optional<std::string> ParseOptions(int argc, char** argv, Options& o, const std::string& defaultConfig) {
    std::vector<Given> given;
    std::vector<std::string> switches;
    std::optional<std::string> error;
    bool help = false, version = false, optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (optionsEnd || !arg.starts_with('-')) {
            switches.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        if (arg == "-h") arg = "--help";
        if (arg == "-V") arg = "--version";
        const size_t eq = arg.find('=');
        const std::string_view name = arg.substr(0, eq);
        const HostOption* h = arg.starts_with("--") ? Find(name) : nullptr;
        auto fail = [&](std::string message) {
            if (!error) error = std::move(message);
        };
        if (h == nullptr) {
            fail("unknown option " + Quote(name) + " (zubi --help lists them)");
            continue;
        }
        const std::string shown(h->name);
        Given g{h, {}, eq != std::string_view::npos};
        if (g.hasValue) {
            g.value = arg.substr(eq + 1);
        } else if (!h->value.empty() && i + 1 < argc && !std::string_view(argv[i + 1]).starts_with('-')) {
            // The value as the next word: never a word that is an option.
            g.value = argv[++i];
            g.hasValue = true;
        }
        if (h->name == "--help" || h->name == "--version") {
            (h->name == "--help" ? help : version) = true;
            if (g.hasValue) fail(shown + " takes no value");
            continue;
        }
        // An option with a value needs one; a flag or --write-config only
        // when "=" is there.
        if (g.value.empty() && (g.hasValue || !h->value.empty())) {
            fail(shown + " needs a value: " + Needs(*h));
            continue;
        }
        given.push_back(std::move(g));
    }
    // --help and --version work whatever else is given, and read no config.
    if (help || version) {
        o.help = help;
        o.version = !help;
        return std::nullopt;
    }
    if (error) return error;

    // The config file read (the last --config, else the default one), and
    // the one --write-config writes (its FILE, else the one read).
    bool completion = false;
    std::string readPath, writePath;
    for (const Given& g : given) {
        if (g.option->name == "--config") readPath = g.value;
        if (g.option->name == "--write-config") {
            o.writeConfig = true;
            if (g.hasValue) writePath = g.value;
        }
        completion |= g.option->name == "--completion";
    }
    o.configPath = !writePath.empty() ? writePath : !readPath.empty() ? readPath : defaultConfig;

    // The config file under the command line.
    std::vector<std::string> fileSwitches;
    const std::string& config = readPath.empty() ? defaultConfig : readPath;
    if (!completion && !config.empty()) {
        std::string text;
        bool missing = false;
        if (auto trouble = ReadConfigFile(config, text, missing)) {
            // A file named is one the run needs, unless --write-config is to make it.
            const bool toBeMade = missing && o.writeConfig && config == o.configPath;
            if (!readPath.empty() && !toBeMade) return "--config: " + *trouble;
            if (!missing) o.warnings.push_back("the config file " + *trouble + "; the run goes on without it");
        } else {
            ApplyConfig(text, config, o, fileSwitches);
        }
    }

    std::vector<std::string> leftOut;
    for (const Given& g : given) {
        const HostOption& h = *g.option;
        if (h.set == nullptr) continue;
        if (const std::string bad = h.set(g.hasValue ? std::string_view(g.value) : "true", o); !bad.empty())
            return std::string(h.name) + ": " + bad;
        if (!o.writeConfig) continue;
        if (!ConfigKey(h)) {
            if (std::find(leftOut.begin(), leftOut.end(), h.name) == leftOut.end()) leftOut.emplace_back(h.name);
            continue;
        }
        const std::string key(h.name.substr(2)), value = g.hasValue ? g.value : "true";
        if (value.find_first_of("\r\n") != std::string::npos)
            return std::string(h.name) + ": a value with a line break cannot be kept in a config file";
        // A repeatable setting keeps each of its values, once.
        auto kept = std::find_if(o.configSettings.begin(), o.configSettings.end(),
                                 [&](const auto& s) { return s.first == key && (!h.repeatable || s.second == value); });
        if (kept != o.configSettings.end()) kept->second = value;
        else o.configSettings.emplace_back(key, value);
    }
    o.leftOut = leftOut;

    std::string tail;
    for (const std::string& s : switches.empty() ? fileSwitches : switches) tail += (tail.empty() ? "" : " ") + s;
    if (o.writeConfig && !switches.empty()) {
        if (tail.find_first_of("\r\n") != std::string::npos)
            return "a program switch with a line break cannot be kept in a config file";
        o.configSettings.emplace_back(kSwitchesName, tail);
    }
    // The DOS command tail holds at most 127 characters; the rest is cut as
    // DOS would cut a longer command line.
    if (tail.size() > 127) tail.resize(127);
    o.commandTail = tail;
    return std::nullopt;
}

std::vector<std::string> ProgramSwitches() {
    std::vector<std::string> all;
    for (const ProgramSwitch& s : kProgramSwitches)
        ForEachWord(s.names, [&](std::string_view name) {
            all.emplace_back(name);
            for (const std::string& port : ProgramPorts(s.portList)) all.push_back(std::string(name) + ":" + port);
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
        if (OptionalValue(o)) left += "[=FILE]";
        // A long left side has its help on the next line.
        if (left.size() + 1 > kColumn) help += left + "\n" + std::string(kColumn, ' ');
        else help += Pad(left, kColumn);
        AppendLines(help, HelpOf(o), kColumn);
    }
    help += "\nProgram switches (as on DOS, in any letter case):\n";
    for (const ProgramSwitch& s : kProgramSwitches) {
        std::string names;
        ForEachWord(s.names, [&](std::string_view name) {
            names += (names.empty() ? "" : ", ") + std::string(name) + (s.portList == 0 ? "" : "[:PORT]");
        });
        if (names.size() + 3 > kColumn) help += "  " + names + "\n" + std::string(kColumn, ' ');
        else help += Pad("  " + names, kColumn);
        AppendLines(help, s.help, kColumn);
    }
    help += "\nKeys of the host (in the window; on the terminal where it sends them):\n" + HostKeysHelp();
    help +=
        "\nA value follows its option after = or as the next word. Every word that is\n"
        "no host option goes to the program as its DOS command line (at most 127\n"
        "characters). A bad host option ends the run with exit code " +
        std::to_string(kBadOptionExit) + "; a bad line of\nthe config file is told and ignored.\n";
    return help;
}

std::vector<CompletedOption> CompletedOptions() {
    std::vector<CompletedOption> all;
    for (const HostOption& o : kHostOptions) {
        CompletedOption c{std::string(o.name), !o.value.empty(), OptionalValue(o), o.complete, {}, HelpOf(o)};
        if (OptionalValue(o)) c.complete = Complete::Files;
        std::replace(c.help.begin(), c.help.end(), '\n', ' ');
        if (o.complete == Complete::Words) ForEachWord(Words(o), [&](std::string_view w) { c.words.emplace_back(w); });
        all.push_back(std::move(c));
    }
    return all;
}

std::string DefaultConfigPath(const char* xdgConfigHome, const char* home) {
    namespace fs = std::filesystem;
    // A relative XDG_CONFIG_HOME is to be ignored.
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/')
        return (fs::path(xdgConfigHome) / "zubi/zubi.conf").string();
    if (home == nullptr || home[0] == 0) return {};
    return (fs::path(home) / ".config/zubi/zubi.conf").string();
}

std::string MergeConfig(std::string_view old, const std::vector<std::pair<std::string, std::string>>& settings) {
    std::string out;
    if (old.starts_with(kByteOrderMark)) {
        out = kByteOrderMark;
        old.remove_prefix(kByteOrderMark.size());
    }
    if (old.empty()) out += "# zubi's settings: NAME = VALUE with the long options' names; the command line wins.\n";
    std::vector<std::string_view> lines;
    ForEachLine(old, [&](std::string_view l) { lines.push_back(l); });
    std::vector<std::string> replaced(lines.size());
    std::vector<bool> changed(lines.size(), false);
    std::string added;
    for (const auto& [key, value] : settings) {
        // A value that a line cannot hold as it is goes in quotes.
        const bool quote = value.empty() || value.find_first_of("#\t") != std::string::npos || value.front() == ' ' ||
                           value.back() == ' ' || value.front() == '"' || value.front() == '\'';
        const std::string line = key + " = " + (quote ? "\"" + value + "\"" : value);
        // A setting that may be given more than once is added beside the
        // lines it has, unless one of them holds the same value.
        const HostOption* h = Find("--" + key);
        const bool repeatable = h != nullptr && h->repeatable;
        size_t last = lines.size();
        for (size_t i = 0; i < lines.size(); ++i) {
            const ConfigLine l = ParseLine(lines[i]);
            if (l.key == key && (!repeatable || l.value == value)) last = i;
        }
        if (repeatable && last < lines.size()) continue;  // there as it is
        if (last < lines.size()) {
            replaced[last] = line;
            changed[last] = true;
        } else {
            added += line + "\n";
        }
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        if (changed[i]) {
            // The line keeps its own line end.
            out += replaced[i];
            if (lines[i].ends_with('\r')) out += '\r';
        } else {
            out += lines[i];
        }
        out += '\n';
    }
    // The last line had no line end: none is added to it unless lines follow.
    if (!old.empty() && !old.ends_with('\n') && added.empty() && (lines.empty() || !changed.back())) out.pop_back();
    return out + added;
}

std::optional<std::string> WriteConfig(const std::string& path,
                                       const std::vector<std::pair<std::string, std::string>>& settings) {
    namespace fs = std::filesystem;
    if (path.empty()) return "no config file: neither XDG_CONFIG_HOME nor HOME is set; name one with --config=FILE";
    // Through a symbolic link the file it points at is the one replaced.
    const fs::path target = Followed(path);
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(target, ec))) return "cannot follow the link " + Cut(target.string(), 200);
    const std::string shown = Cut(target.string(), 200);
    std::string old;
    bool missing = false;
    struct stat st {};
    if (auto trouble = ReadConfigFile(target.string(), old, missing); trouble && !missing)
        return "the config file " + *trouble;
    const bool existed = !missing && ::stat(target.c_str(), &st) == 0;
    const std::string text = MergeConfig(old, settings);

    const fs::path dir = target.parent_path();
    if (!dir.empty()) fs::create_directories(dir, ec);
    if (ec) return "cannot create " + Cut(dir.string(), 200) + ": " + ec.message();
    // The new text goes to a file beside the old one, which it replaces
    // whole: a failure leaves the old file as it was.
    std::string temp = (dir.empty() ? fs::path(".") : dir).string() + "/." + target.filename().string() + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return "cannot write the config file " + shown + ": " + std::strerror(errno);
    int error = 0;
    for (size_t done = 0; done < text.size() && error == 0;) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        else done += static_cast<size_t>(n);
    }
    if (error == 0) {
        // The old file's permissions, or those of a new file.
        mode_t mode = 0;
        if (existed) {
            mode = st.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) error = errno;
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        return "cannot write the config file " + shown + ": " + std::strerror(error);
    }
    return std::nullopt;
}

}  // namespace host
