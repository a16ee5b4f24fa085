// SPDX-License-Identifier: MIT
// zubi: the game on its virtual PC.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/output/library_log.h"
#include "host/output/midi_out.h"
#include "host/output/output_file.h"
#include "host/run/gamedir.h"
#include "host/run/native_session.h"
#include "host/run/completion.h"
#include "host/run/options.h"
#include "shell/startup.h"

namespace {

int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "zubi: %s\n", message.c_str());
    return code;
}

// Writes `text` to standard output and ends: 0, or kOutputFailedExit with
// one line when it could not be written (a full disk, /dev/full).
int Answer(const std::string& text, const char* what) {
    if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return 0;
    const int error = errno;
    std::clearerr(stdout);
    return Fail(host::kOutputFailedExit,
                std::string("cannot write ") + what + " to standard output: " + std::strerror(error));
}

}  // namespace

int main(int argc, char** argv) {
    // Output nobody reads any more (a closed pipe) is lost, as console text
    // on the PC cannot fail; the run goes on to its end.
    std::signal(SIGPIPE, SIG_IGN);
    host::RouteLibraryMessages();
    host::Options options;
    const std::string config = host::DefaultConfigPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    if (auto error = host::ParseOptions(argc, argv, options, config)) return Fail(host::kBadOptionExit, *error);
    if (options.help) return Answer(host::HostHelp(), "the help");
    if (!options.completion.empty()) return Answer(host::Completion(options.completion), "the completion");
    if (options.version) return Answer("zubi " ZUBI_VERSION "\n", "the version");
    for (const std::string& warning : options.warnings) std::fprintf(stderr, "zubi: %s\n", warning.c_str());
    host::SetVerbose(options.verbose);
    if (options.writeConfig) {
        if (auto error = host::WriteConfig(options.configPath, options.configSettings))
            return Fail(host::kOutputFailedExit, *error);
        std::string told = "zubi: settings written to " + options.configPath + "\n";
        if (!options.leftOut.empty()) {
            told += "zubi: left out, as options of one run:";
            for (const std::string& name : options.leftOut) told += " " + name;
            told += "\n";
        }
        return Answer(told, "where the settings went");
    }
    if (options.listMidiPorts) {
        std::string ports;
        if (auto error = host::ListMidiPorts(ports)) return Fail(host::kNoSequencerExit, "no MIDI ports: " + *error);
        std::fputs(ports.c_str(), stdout);
        return 0;
    }
    // A soundfont that cannot serve is refused before the game starts.
    if (options.midi == host::MidiKind::Synth && options.cards.Has(machine::Card::Mpu401)) {
        if (auto error = host::CheckSoundfont(options.midiTarget))
            return Fail(host::kBadOptionExit, "--midi=synth:" + options.midiTarget + ": " + *error);
    }
    if (auto warning = host::ChooseGameDirectory(options)) std::fprintf(stderr, "zubi: %s\n", warning->c_str());
    return host::RunSession(options, &shell::Main);
}
