// SPDX-License-Identifier: MIT
// zubi: the game on its virtual PC.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "host/gamedir.h"
#include "host/library_log.h"
#include "host/options.h"
#include "host/output_file.h"
#include "host/session.h"
#include "host/sound_outputs.h"
#include "shell/startup.h"

namespace {

int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "zubi: %s\n", message.c_str());
    return code;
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
    if (options.help) {
        std::fputs(host::HostHelp().c_str(), stdout);
        return 0;
    }
    if (!options.completion.empty()) {
        std::fputs(host::BashCompletion().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("zubi %s\n", ZUBI_VERSION);
        return 0;
    }
    host::SetVerbose(options.verbose);
    if (options.writeConfig) {
        if (auto error = host::WriteConfig(options.configPath, options.configText))
            return Fail(host::kOutputFailedExit, *error);
        std::printf("zubi: options written to %s\n", options.configPath.c_str());
        return 0;
    }
    if (options.listMidiPorts) {
        std::string ports;
        if (auto error = host::ListMidiPorts(ports)) return Fail(1, *error);
        std::fputs(ports.c_str(), stdout);
        return 0;
    }
    // A soundfont that cannot serve is refused before the game starts.
    if (options.midi == host::MidiKind::Synth && options.cards.mpu401) {
        if (auto error = host::CheckSoundfont(options.midiTarget))
            return Fail(host::kBadOptionExit, "--midi=synth:" + options.midiTarget + ": " + *error);
    }
    if (auto warning = host::ChooseGameDirectory(options)) std::fprintf(stderr, "zubi: %s\n", warning->c_str());
    return host::RunSession(options, &shell::Main);
}
