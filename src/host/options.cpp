#include "host/options.h"

#include <charconv>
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

std::string HostHelp() {
    return "usage: zubi [host options] [program switches]\n"
           "\n"
           "Host options:\n"
           "  --display=window|terminal|none   where the picture goes (default: window when a\n"
           "                                   display is there, else terminal, else none)\n"
           "  --machine=vga|ega|mcga|cga|pcjr|tandy1000|tandytl|mda   the display adapter\n"
           "  --cards=LIST     sound hardware: adlib, cms:PORT, tandy, mpu401:PORT or none\n"
           "                   (default adlib,cms:220,tandy,mpu401:330)\n"
           "  --midi=synth[:SF2]|alsa:CLIENT:PORT|file:PATH|none   the MIDI interface's output\n"
           "  --audio=sdl|wav:PATH|none        where the sound of the chips goes\n"
           "  --clock=real|virtual             real time, or as fast as possible and exact\n"
           "  --input=FILE     keys and stick from a script;  --record=FILE writes one\n"
           "  --snap=TICK:FILE save the picture at a tick (.png, or .bin for the text page)\n"
           "  --trace=FILE     one line per port write\n"
           "  --max-ticks=N    stop as Ctrl-Break does at tick N\n"
           "  --scale=N, --fullscreen          window size\n"
           "  --help, --version\n"
           "\n"
           "Program switches (as on DOS): /? for the game's own help.\n";
}

}  // namespace host
