// SPDX-License-Identifier: MIT
// zubi: the game on its virtual PC.
#include <csignal>
#include <cstdio>

#include "host/gamedir.h"
#include "host/options.h"
#include "host/session.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
    // Output nobody reads any more (a closed pipe) is lost, as console text
    // on the PC cannot fail; the run goes on to its end.
    std::signal(SIGPIPE, SIG_IGN);
    host::Options options;
    if (auto error = host::ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "zubi: %s\n", error->c_str());
        return 64;
    }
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
    if (auto warning = host::EnterGameDirectory(options)) std::fprintf(stderr, "zubi: %s\n", warning->c_str());
    return host::RunSession(options, &shell::Main);
}
