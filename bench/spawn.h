// SPDX-License-Identifier: MIT
// Starting a zubi for a benchmark, as a player's shell would.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

// Starts zubi in `dir`, on a new pseudo-terminal when `terminal` (its other
// end in `master`), with its output dropped otherwise.
inline pid_t Spawn(const std::string& binary, const std::vector<std::string>& args, const std::string& dir,
                   bool terminal, const std::vector<std::string>& env, int& master) {
    std::vector<std::string> full{binary};
    full.insert(full.end(), args.begin(), args.end());
    winsize ws{};
    ws.ws_col = 160;
    ws.ws_row = 50;
    master = -1;
    const pid_t pid = terminal ? ::forkpty(&master, nullptr, nullptr, &ws) : ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        if (!terminal) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::setenv("TERM", "xterm-256color", 1);
        ::setenv("COLORTERM", "truecolor", 1);
        for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        for (auto& a : full) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}
