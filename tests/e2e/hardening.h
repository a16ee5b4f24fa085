// SPDX-License-Identifier: MIT
// What the hardening tests share: reading a port trace back as the state of
// the sound devices, and running the built zubi under a tracer or on a
// pseudo-terminal.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace hardening {

// What still sounds at the end of a --trace file: an empty text when every
// device is silent, otherwise what sounds ("AdLib channel 2 keyed on").
std::string Sounding(const std::string& trace);

// Adds detect_leaks=0 to ASAN_OPTIONS (for a sanitizer build) for this
// process and the ones it starts; answers the value it had.
std::string LeakChecksOff();

// The arguments of a zubi run with the built binary first.
std::vector<std::string> ZubiCommand(const std::vector<std::string>& args);

struct Finished {
    int exitCode = -1;  // 128 + signal when a signal ended it
    std::string output;
    // On a pseudo-terminal: whether its line discipline was given back as
    // it was found (canonical input, echo) once the process had ended.
    bool terminalModesRestored = false;
};

// Runs the command in `dir` on a new pseudo-terminal of `cols` x `rows`
// cells and collects everything it writes there.  `during` is called every 10 ms of
// the run with the process id and the milliseconds since the start; the
// run is ended with SIGKILL after `limitMs`.
Finished RunOnTerminal(const std::vector<std::string>& command, const std::string& dir,
                       const std::function<void(pid_t, int)>& during, int limitMs, int cols = 160, int rows = 50);

// As RunOnTerminal, typing on the terminal what `typing` answers every 10 ms
// of the run (given the milliseconds since the start).
Finished TypeOnTerminal(const std::vector<std::string>& command, const std::string& dir,
                        const std::function<std::string(int)>& typing, int limitMs);

// Starts the command in `dir` as a shell would, with SIGPIPE at its default:
// standard input from /dev/null, standard output and error to the files
// `out` and `err` (-1: /dev/null).  Answers the process id.
pid_t Spawn(const std::vector<std::string>& command, const std::string& dir, int out = -1, int err = -1);

// In a child process: runs the command in `dir` in its place, or ends the
// child with exit code 127.
[[noreturn]] void ExecIn(const std::string& dir, const std::vector<std::string>& command);

// Runs the command in `dir` with standard output and error sent to
// /dev/null; `during` is called as for RunOnTerminal.
Finished RunPlain(const std::vector<std::string>& command, const std::string& dir,
                  const std::function<void(pid_t, int)>& during, int limitMs);

// A system call of a traced run.
struct Syscall {
    long number;
    std::string path;  // the file named by the call, where it names one
};

// Runs the command in `dir` under ptrace, stopping at the entry and the exit
// of every system call.  `stop` sees each stop (entry and exit alike, counted
// from 0) with its call, and answers true to kill the process there with
// SIGKILL.  Answers the exit code (128 + 9 when killed).
int RunTraced(const std::vector<std::string>& command, const std::string& dir,
              const std::function<bool(size_t index, const Syscall& call, bool entry)>& stop);

}  // namespace hardening
