// SPDX-License-Identifier: MIT
// The host options of zubi (those beginning with "--") and the program's
// command tail (every other argument).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/pc.h"

namespace host {

enum class DisplayKind { Auto, Window, Terminal, None };
enum class AudioKind { Auto, Sdl, Wav, None };
enum class MidiKind { Synth, Alsa, File, None };

using machine::SoundCards;

struct Snap {
    uint64_t tick;
    std::string path;  // .png as displayed, .bin the 16,000 bytes of the text page
};

struct Options {
    DisplayKind display = DisplayKind::Auto;
    machine::MachineType machine = machine::MachineType::Vga;
    SoundCards cards;
    MidiKind midi = MidiKind::Synth;
    std::string midiTarget;   // soundfont, ALSA client:port, or file path
    AudioKind audio = AudioKind::Auto;
    std::string wavPath;
    machine::ClockMode clock = machine::ClockMode::Real;
    std::string inputScript;
    std::string recordScript;
    std::vector<Snap> snaps;
    std::string tracePath;
    std::optional<uint64_t> maxTicks;
    int scale = 0;  // 0: fit the screen
    bool fullscreen = false;
    bool help = false;
    bool version = false;
    std::string completion;   // the shell whose completion script to write
    std::string commandTail;  // the program's switches joined by single blanks
};

// Parses argv.  Answers an error message for a bad option, or nothing.
std::optional<std::string> ParseOptions(int argc, char** argv, Options& out);
// The text of --help, and the bash completion script: both from one table of
// the host options and the program's switches.
std::string HostHelp();
std::string BashCompletion();
std::vector<std::string> HostOptionNames();
// Every switch the program reads, each port of a switch with a port spelt out.
std::vector<std::string> ProgramSwitches();

}  // namespace host
